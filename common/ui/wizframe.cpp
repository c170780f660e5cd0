/*
 * Implements wizard pages and the dialog that stacks them. The frame owns the pages in a vector
 * mirrored by a QStackedWidget, and SetActivePage initialises a page on first show. Each press
 * goes through PressButton, which checks the posted mask, lets the page refuse to be left, then
 * asks it for a target. Pages call back into the frame to post buttons and to find their shown
 * neighbours.
 */
#include "common/ui/wizframe.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/ui/help.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

// ---- CWizardPage ---------------------------------------------------------------------------------

CWizardPage::CWizardPage(Program program, uint32_t idd, CWizardFrame* frame, Picture picture)
    : TemplatePage(program, idd, nullptr), frame_(frame), idd_(idd), picture_(picture), program_(program) {}

void CWizardPage::OnInitDialog() {
  header_.Attach(this, picture_.control);
  header_.SetBitmap(picture_.bitmap, program_);
}

// The flag is set before OnInitDialog runs, so a nested call returns at once. filling_ is true
// only while that call runs.
void CWizardPage::EnsureInitialised() {
  if (initialised_) return;
  initialised_ = true;
  filling_ = true;
  OnInitDialog();
  filling_ = false;
}

int CWizardPage::Neighbour(int step) const {
  // Steps from this page by `step` and returns the dialog id of the first page whose IsPageShown
  // holds. For example, from index 2 with page 3 hidden, Next yields page 4's id. It returns 0
  // when none is found, and PressButton reads 0 as one index in that direction.
  for (int i = frame_->IndexOf(this) + step; i >= 0 && i < frame_->PageCount(); i += step) {
    CWizardPage* page = frame_->PageAt(i);
    if (page && page->IsPageShown()) return static_cast<int>(page->GetIDD());
  }
  return 0;
}

int CWizardPage::OnWizardBack() { return Neighbour(-1); }

int CWizardPage::OnWizardNext() { return Neighbour(+1); }

void CWizardPage::SetWizardButtons(int mask) { frame_->SetWizardButtons(mask); }

void CWizardPage::PaintHeader(QPainter& painter, const QRect& update) { header_.Paint(painter, update); }

void CWizardPage::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  PaintHeader(painter, e->rect());
}

// ---- CWizardFrame --------------------------------------------------------------------------------

CWizardFrame::CWizardFrame(const std::string& caption, const Look& look, QWidget* parent)
    : QDialog(parent), caption_(caption), look_(look) {
  setModal(true);
  stack_ = new QStackedWidget(this);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto button = [this](const std::string& text) {
    auto* b = new QPushButton(Q(text), this);
    // With auto-default off, focusing a button does not make it the dialog's default;
    // SetWizardButtons picks the default itself.
    b->setAutoDefault(false);
    return b;
  };
  back_ = button(look.back);
  next_ = button(look.next);
  finish_ = button(look.finish);
  cancel_ = button(look.cancel);
  if (!look.help.empty()) help_ = button(look.help);
  finish_->hide();
  connect(back_, &QPushButton::clicked, this, [this] { PressButton(kBack); });
  connect(next_, &QPushButton::clicked, this, [this] { PressButton(kNext); });
  connect(finish_, &QPushButton::clicked, this, [this] { PressButton(kFinish); });
  connect(cancel_, &QPushButton::clicked, this, [this] { PressCancel(); });
  if (help_) connect(help_, &QPushButton::clicked, this, [this] { PressHelp(); });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, look.gap, 0);
  buttons->setSpacing(0);
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  buttons->addSpacing(10);
  buttons->addWidget(cancel_);
  if (help_) {
    buttons->addSpacing(10);
    buttons->addWidget(help_);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, look.gap);
  layout->setSpacing(look.gap);
  layout->addWidget(stack_);
  layout->addWidget(line);
  layout->addLayout(buttons);
  UpdateTitle();
}

CWizardFrame::~CWizardFrame() { DeletePages(); }

void CWizardFrame::DeletePages() {
  // The frame deletes every page it holds. With active_ back at -1, PageAt(active_) yields null
  // and presses do nothing.
  for (CWizardPage* page : pages_) delete page;
  pages_.clear();
  active_ = -1;
}

void CWizardFrame::AddPage(CWizardPage* page) {
  pages_.push_back(page);
  stack_->addWidget(page);
}

void CWizardFrame::FitToPages() {
  QSize size;
  // The page area takes the largest width and the largest height over all pages, which need not
  // come from the same page.
  for (CWizardPage* page : pages_) size = size.expandedTo(page->size());
  if (!pages_.empty()) {
    for (QPushButton* b : {back_, next_, finish_, cancel_, help_}) {
      if (!b) continue;
      b->setFont(pages_.front()->font());
      if (look_.buttonSize.isValid()) b->setFixedSize(look_.buttonSize);
    }
  }
  stack_->setFixedSize(size);
  setFixedSize(sizeHint());
}

CWizardPage* CWizardFrame::PageAt(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

int CWizardFrame::IndexOf(const CWizardPage* page) const {
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[static_cast<size_t>(i)] == page) return i;
  return -1;
}

int CWizardFrame::IndexOfDialog(uint32_t idd) const {
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[static_cast<size_t>(i)]->GetIDD() == idd) return i;
  return -1;
}

bool CWizardFrame::SetActivePage(int index) {
  CWizardPage* page = PageAt(index);
  if (!page) return false;
  const int previous = active_;
  // Initialisation comes before the switch, so OnSetActive sees controls that are already set up.
  page->EnsureInitialised();
  active_ = index;
  stack_->setCurrentWidget(page);
  UpdateTitle();
  // The page is already current and titled when OnSetActive runs. On refusal, the previous index,
  // its page and the title are restored.
  if (!page->OnSetActive()) {
    active_ = previous;
    if (CWizardPage* back = PageAt(previous)) stack_->setCurrentWidget(back);
    UpdateTitle();
    return false;
  }
  return true;
}

void CWizardFrame::UpdateTitle() {
  // A fixed caption wins. Otherwise the title follows the active page, and with no active page the
  // title is left as it was.
  if (!caption_.empty()) {
    setWindowTitle(Q(caption_));
  } else if (CWizardPage* page = PageAt(active_)) {
    setWindowTitle(page->Caption());
  }
}

void CWizardFrame::SetWizardButtons(int mask) {
  buttons_ = mask;
  back_->setEnabled(mask & kBack);
  // Finish replaces Next, so only one of the two is visible and default at a time. Back's enabled
  // state is set independently.
  const bool finish = mask & kFinish;
  next_->setVisible(!finish);
  finish_->setVisible(finish);
  next_->setEnabled(mask & kNext);
  next_->setDefault(!finish);
  finish_->setDefault(finish);
}

QPushButton* CWizardFrame::Button(int which) const {
  switch (which) {
    case kBack: return back_;
    case kNext: return next_;
    case kFinish: return finish_;
    default: return nullptr;
  }
}

bool CWizardFrame::PressButton(int button) {
  CWizardPage* page = PageAt(active_);
  if (!page) return false;
  // Next counts as offered only when kNext is posted without kFinish, because Finish then sits in
  // its place. For example, the mask kBack|kNext|kFinish offers Back and Finish but not Next.
  const bool offered = button == kFinish ? (buttons_ & kFinish) != 0
                       : button == kNext ? (buttons_ & (kNext | kFinish)) == kNext
                       : button == kBack ? (buttons_ & kBack) != 0
                                         : false;
  if (!offered) return false;
  // A page that refuses to be left still counts as a handled press.
  if (!page->OnKillActive()) return true;
  if (button == kFinish) {
    if (page->OnWizardFinish()) {
      finished_ = true;
      accept();
    }
    return true;
  }
  const int r = button == kNext ? page->OnWizardNext() : page->OnWizardBack();
  if (r == -1) return true;
  // A result of 0 means the adjacent index in the pressed direction. Any other value is a dialog
  // id looked up by IndexOfDialog; an unknown id gives -1, which the range check skips.
  const int target = r == 0 ? active_ + (button == kNext ? 1 : -1) : IndexOfDialog(static_cast<uint32_t>(r));
  if (target >= 0 && target < PageCount()) SetActivePage(target);
  return true;
}

void CWizardFrame::PressHelp() {
  if (CWizardPage* page = PageAt(active_)) ShowHelp(page->HelpContext());
}

void CWizardFrame::reject() {
  // Both Cancel and closing the window come through here, clearing finished_ before the dialog
  // closes.
  finished_ = false;
  QDialog::reject();
}

void CWizardFrame::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    PressHelp();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter presses Finish when it is posted, and Next otherwise; PressButton ignores the press if
    // that button is not offered.
    PressButton((buttons_ & kFinish) ? kFinish : kNext);
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace kyp::ui
