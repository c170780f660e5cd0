/*
 * Adapts the shared build page to patches: the constructor hands the base its control and resource
 * ids, and the overrides feed it from the sheet's CPatchData. The base calls back for the output
 * path, the report columns to show, each echoed report line, whether to build without asking and a
 * new build job. The page itself keeps the smallest/fastest radio pair in step with the fastest
 * flag, and locks the Build button and the whole sheet when the base asks.
 */
#include "patch/app/buildpage.h"

#include "patch/app/document.h"
#include "patch/app/prefsdlg.h"
#include "platform/hostpath.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "platform/ui/unattended.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
constexpr size_t kOutputMenu = 3;  // popup "输出" of menu 140
}  // namespace

CBuildPage::CBuildPage(CPatchSheet* sheet)
    : ui::CBuildPageBase(Program::Fennick, IDD_BUILD_PAGE, sheet,
                         {IDC_BUILD_BUILD,
                          IDC_BUILD_REPORT,
                          {1086u, 1077u, 1087u, 1078u, 1079u},
                          IDR_CONTEXT_MENUS,
                          kOutputMenu,
                          ID_OUTPUT_CLEAR,
                          IDS_EXE_FILTER}),
      owner_(sheet) {}

CBuildPage::~CBuildPage() = default;

ui::CBuildPageBase::ShownColumns CBuildPage::Shown() const {
  // A column shows when its output preference is non-zero.
  return {OutputSettings().GetInt(kPrefOutputPackedSize) != 0, OutputSettings().GetInt(kPrefOutputOriginalSize) != 0,
          OutputSettings().GetInt(kPrefOutputRatio) != 0};
}

// File rows carry every column (an empty one stays empty); summary rows only their text.
std::string CBuildPage::EchoLine(const QStringList& row) const {
  std::string line = ui::S(row[kColFile]);
  // An empty operation cell marks a summary row, which echoes only its first column; a file row
  // joins file, packed, original, ratio and operation with tabs.
  if (!row[kColOperation].isEmpty())
    for (int c : {int(kColPacked), kColOriginal, int(kColRatio), int(kColOperation)}) {
      line += '\t';
      line += ui::S(row[c]);
    }
  return line;
}

void CBuildPage::UpdateFromData() {
  ApplyColumnWidths();
  if (CPatchData* data = owner_->GetData()) {
    // The two radio buttons mirror one flag, so exactly one of them is checked.
    const bool fastest = data->flags & CPatchData::kFlagFastest;
    Controls().SetCheck(IDC_BUILD_SMALLEST, fastest ? 0 : 1);
    Controls().SetCheck(IDC_BUILD_FASTEST, fastest ? 1 : 0);
  }
}

void CBuildPage::OnPageCommand(int id, ui::Notify code) {
  if (code != ui::Notify::Clicked) return;
  CPatchData* data = owner_->GetData();
  if (!data) return;
  // Each click sets or clears the flag and marks the document modified, so clicking the already
  // checked button still counts as a change.
  if (id == IDC_BUILD_SMALLEST) {
    data->flags &= ~CPatchData::kFlagFastest;
    MarkModified();
  } else if (id == IDC_BUILD_FASTEST) {
    data->flags |= CPatchData::kFlagFastest;
    MarkModified();
  }
}

void CBuildPage::LockControls(bool locked) {
  Controls().Enable(IDC_BUILD_BUILD, !locked);
  owner_->setEnabled(!locked);
}

std::string* CBuildPage::OutputPath() {
  // Null when the sheet has no settings yet.
  CPatchData* data = owner_->GetData();
  return data ? &data->outputFile : nullptr;
}

bool CBuildPage::BuildsWithoutAsking() const { return ui::IsUnattended(); }

// The settings are dereferenced without a check, so a build needs a document that holds data.
ui::BuildJob CBuildPage::NewBuild() { return ui::MakeBuildJob(CreatePatchEngine(), *owner_->GetData()); }

}  // namespace kyp::fennick
