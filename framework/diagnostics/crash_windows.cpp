#include "framework/diagnostics/crash_windows.h"

#include <mutex>

#include "platform/code_page.h"
#include "platform/message_box.h"

namespace Quib {
namespace {

std::mutex& responder_lock() {
  static std::mutex lock;
  return lock;
}

CrashWindowResponder& responder() {
  static CrashWindowResponder current;
  return current;
}

// The fixed set whose own labels are these, else the first with as many
// buttons; the window's labels are shown on it in any case.
platform::MessageBoxButtons box_buttons(const std::vector<std::string>& labels) {
  using Set = platform::MessageBoxButtons;
  const Set sets[] = {Set::Ok,    Set::OkCancel,    Set::AbortRetryIgnore, Set::YesNoCancel,
                      Set::YesNo, Set::RetryCancel, Set::CancelTryContinue};
  for (Set set : sets) {
    platform::MessageBoxRequest own;
    own.buttons = set;
    if (platform::MessageBoxLabels(own) == labels) return set;
  }
  if (labels.size() <= 1) return Set::Ok;
  return labels.size() == 2 ? Set::OkCancel : Set::YesNoCancel;
}

// A box grows with its text and cannot scroll: a long report is cut so that
// the buttons stay on the screen (the whole one is in the file and is sent).
constexpr int kBoxReportLines = 36;

// The box shows UTF-8.
std::string box_utf8(const std::wstring& text) {
  std::string out;
  (void)platform::WideToMultiByte(platform::Utf8CodePage, text, out);
  return out;
}

// A report line as UTF-8: names from the disk usually are already; anything
// else is taken as Latin-1, the program's narrow text.
std::string box_utf8(const std::string& bytes) {
  std::wstring wide;
  if (platform::MultiByteToWide(platform::Utf8CodePage, bytes, wide)) return bytes;
  (void)platform::MultiByteToWide(platform::Latin1CodePage, bytes, wide);
  return box_utf8(wide);
}

std::string box_text(const CrashWindowRequest& request) {
  std::string text = box_utf8(request.message);
  if (request.text.empty()) return text;
  text += "\n\n";
  std::string line;
  int lines = 0;
  for (size_t i = 0; i < request.text.size(); ++i) {
    if (request.text.compare(i, 2, "\r\n") == 0) continue;
    line += request.text[i];
    if (request.text[i] != '\n') continue;
    text += box_utf8(line);
    line.clear();
    if (++lines == kBoxReportLines && i + 1 < request.text.size()) return text + "...";
  }
  return text + box_utf8(line);
}

// Without a responder a window becomes a platform message box: the player
// sees it where the back end can show one, and only its buttons can answer.
CrashWindowAnswer show_as_message_box(const CrashWindowRequest& request) {
  switch (request.kind) {
    case CrashWindowKind::Submit:
      // A message box takes no typed text: the report goes without the
      // player's description, as if the field had been left empty.
      return {"Continue", {}};
    case CrashWindowKind::Progress:
      // A box would block the polling, so nothing is shown; as nobody can
      // press "Abort", a silent server is given up after a while.
      if (request.elapsedMs >= kUnattendedUploadMs) return {"Abort", {}};
      return {};
    case CrashWindowKind::Report:
    case CrashWindowKind::ConnectionFailed:
      break;
  }
  std::vector<std::string> labels;  // a box cannot show a disabled button
  for (const CrashWindowButton& button : request.buttons) {
    if (button.enabled) labels.push_back(button.label);
  }
  if (labels.empty()) return {};
  platform::MessageBoxRequest box;
  box.caption = box_utf8(request.title);
  box.text = box_text(request);
  box.buttons = box_buttons(labels);
  box.labels = labels;
  // The last button closes the window ("Close Now", "Cancel"): a box that
  // nobody answers sends nothing and retries nothing.
  box.defaultButton = static_cast<int>(labels.size()) - 1;
  if (request.kind == CrashWindowKind::Report) box.icon = platform::MessageBoxIcon::Error;
  const int pressed = platform::ShowMessageBox(box);
  const std::vector<int> answers = platform::MessageBoxAnswers(box.buttons);
  for (size_t i = 0; i < answers.size() && i < labels.size(); ++i) {
    if (answers[i] == pressed) return {labels[i], {}};
  }
  return {};
}

}  // namespace

CrashWindowResponder SetCrashWindowResponder(CrashWindowResponder next) {
  std::lock_guard<std::mutex> guard(responder_lock());
  std::swap(responder(), next);
  return next;
}

CrashWindowAnswer ShowCrashWindow(const CrashWindowRequest& request) {
  CrashWindowResponder current;
  {
    std::lock_guard<std::mutex> guard(responder_lock());
    current = responder();
  }
  CrashWindowAnswer answer = current ? current(request) : show_as_message_box(request);
  for (const CrashWindowButton& button : request.buttons) {
    if (button.label == answer.button) {
      if (!button.enabled) answer.button.clear();
      return answer;
    }
  }
  answer.button.clear();  // a label the window does not have
  return answer;
}

}  // namespace Quib
