/*
 * Follows one request through the three outcomes of RunModalDialog: unanswered, answered by a
 * responder, and passed to a presenter. The previous callbacks are restored at the end because
 * they are shared by the whole process.
 */
#include "platform/modal_dialog.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ModalDialogTest, AScriptedResponderAnswersBeforeThePresenter) {
  ModalDialogRequest request;
  request.kind = ModalDialogKind::TextEntry;
  request.caption = "Jump To Time";
  request.text = "0:10";
  // Headless and unanswered: the dialog counts as closed.
  EXPECT_FALSE(RunModalDialog(request).accepted);

  int presented = 0;
  auto previousPresenter = SetModalDialogPresenter([&](const ModalDialogRequest&) {
    ++presented;
    return ModalDialogAnswer();
  });
  std::string seen;
  auto previousResponder = SetModalDialogResponder([&](const ModalDialogRequest& r) {
    seen = r.caption + " " + r.text;
    ModalDialogAnswer answer;
    answer.accepted = true;
    answer.text = "1:30";
    return answer;
  });
  const ModalDialogAnswer answer = RunModalDialog(request);
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.text, "1:30");
  EXPECT_EQ(seen, "Jump To Time 0:10");
  // An installed responder settles the dialog alone, so the presenter must not have run yet.
  EXPECT_EQ(presented, 0);

  // With the earlier, empty responder back, the same request reaches the presenter.
  SetModalDialogResponder(previousResponder);
  EXPECT_FALSE(RunModalDialog(request).accepted);
  EXPECT_EQ(presented, 1);
  SetModalDialogPresenter(previousPresenter);
}

}  // namespace
}  // namespace platform
