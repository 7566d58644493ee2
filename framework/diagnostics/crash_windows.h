#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Quib {

// The windows of the crash reporter, shown through a small service: a
// scripted responder (tests) presses their buttons; without one they become
// the platform's message boxes, which a windowed back end shows to the player
// and a headless one answers with the default button, the one that closes.
enum class CrashWindowKind {
  Report,            // "Fatal Error!": the report, "Send Report" and "Close Now"
  Submit,            // "Error Details": the player's text, "Continue" and "Abort"
  Progress,          // "Submitting Report": "Please Wait" with dots, "Abort"
  ConnectionFailed,  // "Connection Failed": Retry and Cancel
};

struct CrashWindowButton {
  std::string label;
  int x = 0, y = 0, width = 0, height = 0;
  bool enabled = true;
};

struct CrashWindowRequest {
  CrashWindowKind kind = CrashWindowKind::Report;
  std::wstring title;
  std::wstring message;  // the read-only text at the top
  std::string text;      // Report: the report shown below the message
  std::vector<CrashWindowButton> buttons;
  int elapsedMs = 0;  // Progress: how long the current upload has been waited for
};

struct CrashWindowAnswer {
  // The label of the pressed button; empty when the window was closed (or,
  // for the progress window, when nothing was pressed this time).
  std::string button;
  std::string userText;  // Submit: the text the player typed
};

using CrashWindowResponder = std::function<CrashWindowAnswer(const CrashWindowRequest&)>;

// Installs the responder (an empty one restores the default); answers the
// previous one.
CrashWindowResponder SetCrashWindowResponder(CrashWindowResponder responder);

// How long an upload is waited for when there is no progress window whose
// "Abort" a person could press.
constexpr int kUnattendedUploadMs = 120 * 1000;

// Shows a window and answers how it ended. A disabled button is never
// reported as pressed.
CrashWindowAnswer ShowCrashWindow(const CrashWindowRequest& request);

}  // namespace Quib
