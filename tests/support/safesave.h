// The check every kind of user file's save passes: the file is replaced whole or not at all.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/ui/prompts.h"
#include "testutil.h"

namespace kyptest {

// `save` saves one kind of file to the path it is given (answering a file dialog from `prompts`);
// what it tells goes to `prompts`. Through a link the target is replaced and the link stays; a file the user may
// not write is refused with the file error naming it and kept; a save that fails halfway (a
// file-size limit) names the file and leaves the earlier one whole; nothing is left beside them.
inline void ExpectSavedWholeOrNotAtAll(kyp::ui::ScriptedPrompts& prompts,
                                       const std::function<void(const std::string&)>& saveTo) {
  namespace fs = std::filesystem;
  // The message one save shows; empty when none.
  auto save = [&](const std::string& to) {
    prompts.calls.clear();
    prompts.paths = {to};
    saveTo(to);
    for (const auto& c : prompts.calls)
      if (c.kind == "message") return c.text;
    return std::string();
  };
  const std::string earlier = "earlier file";
  ScratchDir files;
  WriteFile(files / "real/target", earlier);
  fs::create_symlink(files / "real/target", files / "link");
  EXPECT_EQ(save(files / "link"), "");
  EXPECT_TRUE(fs::is_symlink(files / "link"));
  EXPECT_NE(ReadFile(files / "real/target"), earlier);

  WriteFile(files / "locked", earlier);
  fs::permissions(files / "locked", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string refusal;
  AsUnprivilegedUser({files.path().string()}, [&] { refusal = save(files / "locked"); });
  EXPECT_NE(refusal.find("拒绝访问 " + files / "locked" + "。"), std::string::npos) << refusal;
  EXPECT_EQ(ReadFile(files / "locked"), earlier);

  WriteFile(files / "full", earlier);
  std::string failure;
  {
    ScopedFileSizeLimit limit(16);
    failure = save(files / "full");
  }
  EXPECT_NE(failure.find(files / "full" + " 已达到文件大小的上限"), std::string::npos) << failure;
  EXPECT_EQ(ReadFile(files / "full"), earlier);

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(files.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"full", "link", "locked", "real"}));
}

}  // namespace kyptest
