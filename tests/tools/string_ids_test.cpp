// The string tables of both programs: every id the code asks for exists in its program's table,
// and the texts survive the pipeline as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/resources.h"
#include "platform/text.h"
#include "resources/registration.h"

using namespace kyp;
namespace fs = std::filesystem;

namespace {

class StringTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterKypResources();
    RegisterFennickResources();
  }
  static const std::string* Find(Program p, uint32_t id) { return ResourceRegistry::Instance().FindString(p, id); }
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "#define NAME 123" lines of a resource header.
void ReadIds(const fs::path& header, std::map<std::string, uint32_t>& ids) {
  const std::string text = Slurp(header);
  static const std::regex def(R"(#define\s+(\w+)\s+(\d+)\b)");
  for (std::sregex_iterator it(text.begin(), text.end(), def), end; it != end; ++it)
    ids[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2]));
}

// The names a program's code may use: its resource header and the ids both programs share.
std::map<std::string, uint32_t> HeaderIds(const std::string& program) {
  std::map<std::string, uint32_t> ids;
  const fs::path resources = fs::path(KYP_SOURCE_DIR) / "resources";
  ReadIds(resources / program / "resource.h", ids);
  ReadIds(resources / "shared_ids.h", ids);
  return ids;
}

// A constant's name (IDS_X or kX), as against a variable holding an id.
bool IsConstantName(const std::string& name) {
  if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]))) return true;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
  });
}

struct Use {
  std::string where;
  std::string name;  // empty for a number
  uint32_t id = 0;
};

// Every ResString(N), LoadResString(N, ...), MessageBoxId(N, ...) and cCustomException(N) under
// the folders, N a number or a constant's name, and every IDS_ name wherever it is passed (a field
// named in errors, say). Variables holding an id are left out.
std::vector<Use> StringUses(const std::vector<std::string>& folders) {
  static const std::regex call(
      R"(\b(?:ResString\s*\(\s*([A-Za-z_]\w*|\d+)u?\s*\)|LoadResString\s*\(\s*([A-Za-z_]\w*|\d+)u?\s*,|MessageBoxId\s*\(\s*([A-Za-z_]\w*|\d+)u?\s*,|cCustomException\s*\(\s*([A-Za-z_]\w*|\d+)u?\s*\)))");
  std::vector<Use> uses;
  for (const auto& folder : folders) {
    const fs::path root = fs::path(KYP_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string text = Slurp(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        std::string arg;
        for (size_t g = 1; g <= 4; ++g)
          if ((*it)[g].matched) arg = (*it)[g];
        const std::string where = fs::relative(entry.path(), KYP_SOURCE_DIR).string() + ": " + it->str();
        if (std::isdigit(static_cast<unsigned char>(arg[0])))
          uses.push_back({where, "", static_cast<uint32_t>(std::stoul(arg))});
        else if (IsConstantName(arg)) uses.push_back({where, arg});
      }
      static const std::regex named(R"(\bIDS_[A-Z0-9_]+\b)");
      for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
        uses.push_back({fs::relative(entry.path(), KYP_SOURCE_DIR).string() + ": " + it->str(), it->str()});
    }
  }
  return uses;
}

TEST_F(StringTables, EveryIdTheCodeUsesExists) {
  const struct {
    Program program;
    const char* resources;
    std::vector<std::string> folders;
  } programs[] = {
      {Program::Kyp, "kyp", {"platform", "common", "installer"}},
      {Program::Fennick, "fennick", {"patch", "common", "platform"}},
  };
  std::map<std::string, uint32_t> anyProgram;
  for (const auto& p : programs)
    for (const auto& [name, id] : HeaderIds(p.resources)) anyProgram.emplace(name, id);
  for (const auto& p : programs) {
    const auto names = HeaderIds(p.resources);
    for (Use use : StringUses(p.folders)) {
      if (!use.name.empty()) {
        const auto n = names.find(use.name);
        if (n == names.end()) {
          // Shared code may use the other program's ids; a name no header holds is an error.
          EXPECT_TRUE(anyProgram.count(use.name))
              << "no resource header names " << use.name << ", used at " << use.where;
          continue;
        }
        use.id = n->second;
      }
      if (use.id == 0) continue;  // cCustomException(0) style placeholders never reach the table
      EXPECT_NE(Find(p.program, use.id), nullptr)
          << p.resources << " table lacks string " << use.id << " used at " << use.where;
    }
  }
}

TEST_F(StringTables, TextsArriveAsWritten) {
  const struct {
    Program program;
    uint32_t id;
    const char* text;
  } cases[] = {
      {Program::Kyp, 1230, "错误的版本!"},
      {Program::Kyp, 1279, "无效的图标名: %s\n\n图标名不能包含下列字符:\n\n\\/:*?<>|\""},
      {Program::Kyp, 1262, "模板文件 (*.ktm)|*.ktm||"},
      {Program::Kyp, 1152, "    文件数: %d"},
      {Program::Kyp, 1186, "这个磁盘中有文件。这些文件将不被删除。单击“确定”继续。"},
      {Program::Kyp, 128,
       "Marbelund Kestrany Pro\nInstall\n\n方案文件 (*.kpj)\n.kpj\nKestranyPro.Settings\nKestrany Pro Project"},
      {Program::Fennick, 1076, "您想停止吗？"},
      {Program::Fennick, 1015, "如果您不想升级 #title，请立即点击 \"退出\" 按钮，否则请点击 \"下一步\" 继续。"},
      {Program::Fennick, 1110, "目标目录没有包含要升级的文件。 "},
      {Program::Fennick, 1021, " "},
      {Program::Fennick, 1063, "范例: 0x41,\"BCD\",69,'FGH'"},
      {Program::Fennick, 9001, "Marbelund Fennick\x03|升级程序制作工具\x02||"},
      // Texts of the code both programs run are in both tables.
      {Program::Kyp, 9902, "未找到 %s。"},
      {Program::Fennick, 9902, "未找到 %s。"},
      {Program::Kyp, 9930, "无标题"},
      {Program::Fennick, 9943, "无法用运行器“%s”启动 %s：%s\n运行器在“文件 > 参数选择”中设置。"},
  };
  for (const auto& c : cases) {
    const std::string* s = Find(c.program, c.id);
    ASSERT_NE(s, nullptr) << c.id;
    EXPECT_EQ(*s, c.text) << c.id;
  }
  // The two tables are apart: the same id holds different texts.
  EXPECT_EQ(*Find(Program::Kyp, 1081), "添加");
  EXPECT_EQ(*Find(Program::Fennick, 1081), "增加");
}

TEST_F(StringTables, IdsWhoseAbsenceCarriesMeaningStayUndefined) {
  // 1021: the empty default of the information and licence texts (an empty text hides the page).
  // 1274: destination kind 4 has no name and is therefore not offered in the destination list.
  const std::string* info = Find(Program::Kyp, 1021);
  EXPECT_TRUE(info == nullptr || info->empty());
  EXPECT_EQ(Find(Program::Kyp, 1274), nullptr);
}

TEST_F(StringTables, EveryTextFitsCodePage936) {
  // Default texts are written into wizard-text files and installer data in code page 936.
  for (const Program p : {Program::Kyp, Program::Fennick}) {
    const auto& table = ResourceRegistry::Instance().Strings(p);
    EXPECT_FALSE(table.empty());
    for (const auto& [id, text] : table) EXPECT_TRUE(IsCp936Representable(text)) << id << ": " << text;
  }
}

}  // namespace
