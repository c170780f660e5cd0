// The view/run page of the file options sheet: one file at a time.
#include <QComboBox>

#include "installer/app/fileopts.h"
#include "installer/app/filespage.h"
#include "installer/model/project.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {
constexpr uint32_t kActionMask = 0xF000000;  // timing and the view bit
constexpr uint32_t kViewAtEnd = 0xC000000, kRunAtEnd = 0x4000000;
constexpr uint32_t kTimingBit26 = 0x4000000;
}  // namespace

void CFileOptEndPage::OnInitPage() {
  for (int list : {IDC_FOPT_VIEW, IDC_FOPT_RUN}) {
    auto* c = Controls().ItemAs<QComboBox>(list);
    if (!c) continue;
    for (uint32_t id = IDS_FOPT_TIMING_FIRST; id < IDS_FOPT_TIMING_FIRST + 4; ++id) c->addItem(ui::Q(ResString(id)));
    c->addItem(ui::Q(ResString(list == IDC_FOPT_VIEW ? IDS_FOPT_TIMING_VIEW_END : IDS_FOPT_TIMING_RUN_END)));
  }
  if (auto* c = Controls().ItemAs<QComboBox>(IDC_FOPT_RUN_CONDITION))
    for (uint32_t id = IDS_FOPT_CONDITION_FIRST; id < IDS_FOPT_CONDITION_FIRST + 8; ++id)
      c->addItem(ui::Q(ResString(id)));
  vars_.Add(IDC_FOPT_VARS, IDC_FOPT_RUN_ARGS, kPopupCommandLine);
}

// Refills every control from the single selected file, or from zero flags when zero or several
// rows are selected. The timing field is shown in the view combo when kView is set and in the run
// combo otherwise, and the other combo shows 0. guard_ stops the SetText on the argument edit from
// coming back through OnCommand as a user edit. Example: timing 2 without kView puts 2 in the run
// combo and enables the arguments, wait and condition controls.
void CFileOptEndPage::UpdateFromData() {
  CFilesPage* files = Files();
  if (!files || !Data()) return;
  const CFileItem* file = files->SingleSelected();
  const bool s = file != nullptr;
  const uint32_t flags = s ? file->flags : 0, flags2 = s ? file->flags2 : 0;
  const uint32_t t = (flags & fileflag::kTimingMask) >> fileflag::kTimingShift;
  const bool view = flags & fileflag::kView;
  // The page writes its own controls: the command line of a viewed file is kept, not shown.
  guard_ = true;
  SetSelection(IDC_FOPT_VIEW, s && view ? int(t) : 0);
  SetSelection(IDC_FOPT_RUN, s && !view ? int(t) : 0);
  Controls().SetText(IDC_FOPT_RUN_ARGS, s && !view ? file->commandLine : std::string());
  // The condition index is read from flags2 even with no file selected, when flags2 is zero.
  SetSelection(IDC_FOPT_RUN_CONDITION, int((flags2 & fileflag2::kRunConditionMask) >> fileflag2::kRunConditionShift));
  const bool runs = s && t != 0 && !view;
  Controls().Enable(IDC_FOPT_VIEW, s);
  Controls().Enable(IDC_FOPT_RUN, s);
  Controls().Enable(IDC_FOPT_RUN_CONDITION, runs);
  Controls().Enable(IDC_FOPT_RUN_ARGS, runs);
  Controls().Enable(IDC_FOPT_VARS, runs);
  Controls().Enable(IDC_FOPT_RUN_WAIT, runs);
  Controls().SetCheck(IDC_FOPT_RUN_WAIT, (flags & fileflag::kWait) ? 1 : 0);
  // Delete-after-run is offered only for a waited run, matching OnCommand, which clears it when
  // wait is cleared.
  Controls().Enable(IDC_FOPT_RUN_DELETE, runs && (flags & fileflag::kWait));
  Controls().SetCheck(IDC_FOPT_RUN_DELETE, (flags & fileflag::kDeleteAfterRun) ? 1 : 0);
  Controls().Enable(IDC_FOPT_RUN_ASK, s && t != 0);
  Controls().SetCheck(IDC_FOPT_RUN_ASK, (flags & fileflag::kAskFirst) ? 1 : 0);
  // Restart is offered only for timings 1 and 2.
  Controls().Enable(IDC_FOPT_RUN_RESTART, s && (t == 1 || t == 2));
  Controls().SetCheck(IDC_FOPT_RUN_RESTART, (flags & fileflag::kAfterRestart) ? 1 : 0);
  guard_ = false;
}

// d is the combo index, and it is -1 when the combo has no selection. Index 4 is the end-page
// entry that OnInitPage appends to both combos. Other indices are written straight into the timing
// field, together with kView when the view combo sent them. Example: d = 2 from the run combo
// clears the action bits and stores timing 2 with kView clear.
void CFileOptEndPage::OnTiming(bool view, int d) {
  CFilesPage* files = Files();
  CData* data = Data();
  CFileItem* file = files ? files->SingleSelected() : nullptr;
  if (!file || !data || d < 0) return;
  if (d == 4) {
    // One file of the version is viewed at the end page, and one is run there.
    const uint32_t taken = view ? kViewAtEnd : kRunAtEnd;
    // Every file in every group that holds the same end-page value loses kTimingBit26. That moves
    // its action bits off that value, so only this file keeps it.
    for (CFileGroup& group : data->fileGroups)
      for (CFileItem& other : group.items)
        if ((other.flags & kActionMask) == taken) {
          other.flags &= ~kTimingBit26;
          Redraw(&other);
        }
    file->flags = (file->flags & ~kActionMask) | taken;
  } else {
    file->flags = (file->flags & ~kActionMask) | (uint32_t(d) << fileflag::kTimingShift) | (view ? fileflag::kView : 0);
  }
  // A file is either viewed or run, so the combo that did not send the change is reset to 0.
  SetSelection(view ? IDC_FOPT_RUN : IDC_FOPT_VIEW, 0);
  Redraw(file);
  MarkModified();
  UpdateFromData();
}

// Dispatches on the notification kind. Combo changes and argument edits act only on the single
// selected file. Checkbox clicks change every selected row through SetSelectedFlags.
void CFileOptEndPage::OnCommand(int id, ui::Notify code) {
  CFilesPage* files = Files();
  if (!files || !Data()) return;
  CFileItem* file = files->SingleSelected();
  if (code == ui::Notify::SelChange) {
    if (id == IDC_FOPT_VIEW || id == IDC_FOPT_RUN) {
      OnTiming(id == IDC_FOPT_VIEW, Selection(id));
    } else if (id == IDC_FOPT_RUN_CONDITION && file && Selection(id) >= 0) {
      file->flags2 =
          (file->flags2 & ~fileflag2::kRunConditionMask) | (uint32_t(Selection(id)) << fileflag2::kRunConditionShift);
      MarkModified();
      UpdateFromData();
    }
    return;
  }
  if (code == ui::Notify::Changed) {
    // guard_ is set while UpdateFromData writes the edit, so its own writes are not taken for
    // typing.
    if (id != IDC_FOPT_RUN_ARGS || guard_ || !file) return;
    const std::string text = Controls().GetText(id);
    // An unchanged text neither redraws the row nor marks the document modified.
    if (text != file->commandLine) {
      file->commandLine = text;
      Redraw(file);
      MarkModified();
    }
    return;
  }
  if (code != ui::Notify::Clicked) return;
  const bool on = Checked(id);
  switch (id) {
    case IDC_FOPT_RUN_WAIT:
      if (on) files->SetSelectedFlags(fileflag::kWait, 0);
      else files->SetSelectedFlags(0, fileflag::kWait | fileflag::kDeleteAfterRun);
      // Refreshes the page so the delete box follows the new wait state.
      UpdateFromData();
      break;
    case IDC_FOPT_RUN_DELETE:
    case IDC_FOPT_RUN_ASK:
    case IDC_FOPT_RUN_RESTART: {
      const uint32_t bit = id == IDC_FOPT_RUN_DELETE ? fileflag::kDeleteAfterRun
                           : id == IDC_FOPT_RUN_ASK  ? fileflag::kAskFirst
                                                     : fileflag::kAfterRestart;
      files->SetSelectedFlags(on ? bit : 0, on ? 0 : bit);
      break;
    }
    case IDC_FOPT_VARS: vars_.OnButton(this, Controls(), id); break;
    default: break;
  }
}

}  // namespace kyp
