// The patch builder's string table as the engine tests need it: selects the program and adds
// the texts the tests rely on when the table does not hold them yet.
#pragma once

#include <utility>

#include "platform/resources.h"
#include "resources/registration.h"

namespace fennicktest {

inline void UseFennickStrings() {
  RegisterFennickResources();
  auto& r = kyp::ResourceRegistry::Instance();
  r.SetCurrentProgram(kyp::Program::Fennick);
  static const std::pair<uint32_t, const char*> strings[] = {
      {1010, "欢迎使用 #title 升级程序。"},
      {1011, "#Title 已经被成功升级。"},
      {1021, " "},
      {1023, "欢迎"},
      {1054, "我的产品"},
      {1088, "找不到文件。"},
      {1089, "无法找到字符串！"},
      {1090, "偏移量太高！"},
      {1091, "偏移区太大！"},
      {1139, "偏移 = %d"},
      {1140, "请按 ESC 取消 :"},
      {1154, "文件包含无效数据。"},
      {1160, "内部压缩错误，请报告这个问题给 Marbelund。"},
      {1161, "字符串不含任何字节，本区域将被忽略。"},
  };
  for (const auto& [id, text] : strings)
    if (!r.FindString(kyp::Program::Fennick, id)) r.AddString(kyp::Program::Fennick, id, text);
}

}  // namespace fennicktest
