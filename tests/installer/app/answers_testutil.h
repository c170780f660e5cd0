// Answers the next template dialogs of a test in order, each after its initialisation; a dialog
// without an answer left is cancelled.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "platform/ui/dialogmanager.h"
#include "platform/ui/modal.h"

namespace kyp::dialogtest {

class DialogAnswers {
 public:
  using Answer = std::function<int(ui::TemplateDialog&)>;
  void Add(Answer a) { answers_.push_back(std::move(a)); }
  bool Empty() const { return answers_.empty(); }

 private:
  std::vector<Answer> answers_;
  ScopedModalRunner modal_{[this](QDialog& d) {
    auto& dlg = dynamic_cast<ui::TemplateDialog&>(d);
    dlg.Initialize();
    if (answers_.empty()) return int(QDialog::Rejected);
    Answer a = answers_.front();
    answers_.erase(answers_.begin());
    return a(dlg);
  }};
};

}  // namespace kyp::dialogtest
