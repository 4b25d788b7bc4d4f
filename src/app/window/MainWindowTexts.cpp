/*
 * Holds the main window's default texts in two fixed tables and turns them into the texts of one
 * language. Each row ties a section and key of the language file to the controls that receive the
 * result. LookupMainWindowTexts walks both tables, starts every text from the row's defaults and
 * lets LookupText replace them, then returns the texts with a pointer back to their row. Nothing
 * is applied to a control here, and no language is remembered between calls, so a change of
 * language needs a fresh lookup.
 */
#include "app/window/MainWindowTexts.h"

#include "core/settings/Language.h"

namespace {

// Shorthand for the commonest case: the key doubles as the only receiver and the caption doubles
// as the hint. Plain("BackBtn", "后退") reads entry BackBtn, sends it to the control BackBtn and
// uses 后退 for both texts.
WindowTextRow Plain(const char* key, const char* caption) { return {"ReadMain", key, caption, caption, {key}, false}; }

// For entries whose hint differs from the caption or whose receivers must be listed. One entry can
// serve several controls: the texts of CloseBtn go to both CloseBtn and ExitMenu. Rows that need
// another section or captionOnly set are written out in braces instead.
WindowTextRow Row(const char* key, const char* caption, const char* hint, std::vector<const char*> receivers) {
  return {"ReadMain", key, caption, hint, std::move(receivers), false};
}

}  // namespace

const std::vector<WindowTextRow>& MainWindowTextRows() {
  // Built on the first call and never changed afterwards, so the address of a row stays good for
  // later callers that keep it. A key is unique only together with its section: "Caption" occurs
  // under both Application and ReadMain, with different receivers.
  static const std::vector<WindowTextRow> rows = {
      {"Application",
       "Caption",
       "Pelinor（Pelinor）",
       "《Pelinor》给您以最快的速度带来第一手的资讯！",
       {ApplicationTitleReceiver},
       true},
      // Channel menu and its buttons.
      Row("UpdateSelChannelMenu", "更新所选频道", "更新所选频道", {"UpdateSelChannelMenu", "UpdateSelChannelBtn"}),
      Row("UpdateSelTypeAllChannelMenu", "更新所选目录中的所有频道", "更新所选目录中的所有频道",
          {"UpdateSelTypeAllChannelMenu", "UpdateSelTypeAllChannelBtn"}),
      Row("UpdateAllChannelMenu", "更新所有频道", "更新所有频道",
          {"UpdateAllChannelMenu", "UpdateAllChannelBtn", "UpdateAllMenu"}),
      Row("StopFreshThreadMenu", "停止更新", "停止更新", {"StopFreshThreadMenu", "StopFreshThreadBtn"}),
      Row("NewChannelMenu", "新增频道", "新增一个频道", {"NewChannelMenu", "NewChannelToolBtn"}),
      Row("NewChannelDirMenu", "新增频道目录", "新增频道目录", {"NewChannelDirMenu", "NewChannelBirBtn"}),
      Row("DelChannelMenu", "删除", "删除当前所选的频道", {"DelChannelMenu", "DelChannelBtn"}),
      Row("ReNameChannelMenu", "重命名", "重命名当前所选的频道。", {"ReNameChannelMenu", "ReNameChannelBtn"}),
      Row("FullExpandChannelMenu", "展开所有频道", "展开所有的频道。", {"FullExpandChannelMenu"}),
      Row("FullCollapseChannelMenu", "收起所有频道", "收起所有频道。", {"FullCollapseChannelMenu"}),
      Plain("AddChannelMneu", "新增"),
      Plain("ChannelPropertyMenu", "所选频道属性"),
      Plain("ChannelSourcrMenu", "所选频道源码"),
      Plain("RefreshChannelMenu", "刷新列表"),
      Plain("ImportOPMLMenu", "导入OPML文件"),
      Plain("ToOPMLMenu", "导出到OPML文件"),
      Plain("ExportSelectedMenu", "导出所选目录"),
      Plain("ExportAllChannelMenu", "导出所有频道"),
      // Style drop-downs and the tab menu.
      Plain("LanguageMenu", "语言"),
      Plain("InterfaceStyleMenu", "界面插件"),
      Plain("NomalStyleMenu", "正常界面"),
      Plain("StyleManagerMenu", "管理样式"),
      Plain("DownLoadNewStyleMenu", "下载新的样式......"),
      // Reading commands.
      Row("NextUnreadAction", "下一条未读信息", "转到下一条未读信息（可跨频道）", {"NextUnreadAction"}),
      Row("PrevUnreadAction", "上一条未读信息", "转到上一条未读信息（可跨频道）", {"PrevUnreadAction"}),
      Row("ReadOnAction", "继续阅读", "向下翻页；读到页尾时转到下一条未读信息", {"ReadOnAction"}),
      Row("MarkChannelReadMenu", "将所选频道标记为已读", "将所选频道或目录中的所有信息标记为已读",
          {"MarkChannelReadMenu"}),
      Row("MarkAllReadMenu", "将所有频道标记为已读", "将所有频道的所有信息标记为已读", {"MarkAllReadMenu"}),
      Row("UndoMarkReadMenu", "撤销标记为已读", "撤销上一次的“标记为已读”", {"UndoMarkReadMenu"}),
      Row("StarItemAction", "为本条信息加星标", "在在线账户的服务器上为所选信息加星标；再次单击取消星标",
          {"StarItemAction"}),
      Plain("CloseCurrentPageMenu", "关闭当前页面"),
      Plain("CloseAllPageMenu", "关闭所有页面"),
      Row("ChangesBtn", "更换...", "更换...", {"ChangesBtn"}),
      Row("CloseBtn", "退出", "退出", {"CloseBtn", "ExitMenu"}),
      {"ReadMain",
       "Caption",
       "Pelinor -- Torvane工作室",
       "Pelinor -- Torvane工作室",
       {WindowCaptionReceiver, TrayHintReceiver},
       true},
      {"ReadMain", "Panel_TreeTool", "  频道列表", "  频道列表", {"Panel_TreeTool"}, true},
      {"ReadMain", "Panel_FavTool", "  扩展功能", "  扩展功能", {"Panel_FavTool"}, true},
      // Tool bar and navigation bar.
      Plain("OptionBtn", "设置"),
      Plain("UrlLabel", "地址："),
      Plain("BackBtn", "后退"),
      Plain("ForwordBtn", "前进"),
      Plain("StopBtn", "停止"),
      Plain("RefreshBtn", "刷新"),
      Row("SaveBtn", "保存", "保存当前页", {"SaveBtn"}),
      Plain("FullViewBtn", "全屏"),
      Plain("PropertiesBtn", "属性"),
      Plain("PrintBtn", "打印"),
      Plain("AddToFavBtn", "添加到收藏夹"),
      Row("SearchWeb", "搜索帮助", "搜索帮助", {"SearchWeb"}),
      Plain("StyleBtn", "样式"),
      Row("NewTabBtn", "新浏览页", "新浏览页", {"NewTabBtn"}),
      Plain("FilterBtn", "过滤器"),
      Plain("AboutBtn", "关于"),
      Plain("HelpBtn", "帮助"),
      // Extended-tree menu.
      Row("NewStuffMenu", "新增加剪报", "新增加剪报", {"NewStuffMenu"}),
      Row("AddWatchMenu", "新增加监视", "新增加监视", {"AddWatchMenu"}),
      Row("WatchProtMenu", "监视室属性", "查看或者修改监视室属性", {"WatchProtMenu"}),
      Row("DeleteNewsBinMenu", "删除剪报室", "删除指定的剪报室", {"DeleteNewsBinMenu"}),
      Row("DelWatchMenu", "删除监视室", "删除指定的监视室", {"DelWatchMenu"}),
      Row("ReSearchWatchMenu", "重新检索监视室", "重新检索指定的监视室", {"ReSearchWatchMenu"}),
      // Tray menu.
      Row("MinimizeMenu", "最小化", "最小化程序到系统拖盘", {"MinimizeMenu"}),
      Row("RestoreMenu", "还原窗口", "还原窗口。", {"RestoreMenu"}),
  };
  return rows;
}

const std::vector<WindowTextRow>& MoreWindowTextRows() {
  // These rows have an empty default hint and are marked captionOnly. The receiver need not match
  // the key: the text of StatusManualPanel goes to RSSStatusBarPanel0.
  static const std::vector<WindowTextRow> rows = {
      {"ReadMain", "StatusManualPanel", "手动更新", "", {"RSSStatusBarPanel0"}, true},
      // The menu bar's menus.
      {"ReadMain", "FileBarMenu", "文件(&F)", "", {"FileBarMenu"}, true},
      {"ReadMain", "EditBarMenu", "编辑(&E)", "", {"EditBarMenu"}, true},
      {"ReadMain", "ViewBarMenu", "查看(&V)", "", {"ViewBarMenu"}, true},
      {"ReadMain", "ChannelBarMenu", "频道(&C)", "", {"ChannelBarMenu"}, true},
      {"ReadMain", "ItemBarMenu", "新闻(&I)", "", {"ItemBarMenu"}, true},
      {"ReadMain", "ToolsBarMenu", "工具(&T)", "", {"ToolsBarMenu"}, true},
      {"ReadMain", "HelpBarMenu", "帮助(&H)", "", {"HelpBarMenu"}, true},
      {"ReadMain", "ToolbarBarAction", "工具栏", "", {"ToolbarBarAction"}, true},
      {"ReadMain", "ChannelsBarAction", "频道列表", "", {"ChannelsBarAction"}, true},
  };
  return rows;
}

std::vector<WindowText> LookupMainWindowTexts(const std::string& languageFile) {
  std::vector<WindowText> texts;
  // This loop comes first because the order of the result is the order of applying: the status
  // panel and menu bar rows precede the application title, which opens the second table.
  for (const WindowTextRow& row : MoreWindowTextRows()) {
    std::string caption = row.caption, hint = row.hint;
    // LookupText takes the hint before the caption. Both are std::string, so swapping them would
    // still compile and would exchange the two texts. They go in holding the defaults, which is
    // what remains when the file has no entry.
    LookupText(languageFile, row.section, row.key, hint, caption);
    // The stored pointer refers to the row inside the static table, so it outlives this call. The
    // loop variable must stay a reference: the address of a copy would dangle after each pass.
    texts.push_back({&row, caption, hint});
  }
  for (const WindowTextRow& row : MainWindowTextRows()) {
    std::string caption = row.caption, hint = row.hint;
    // The hint is looked up for captionOnly rows too; the flag is not tested here but reaches the
    // caller through the row pointer.
    LookupText(languageFile, row.section, row.key, hint, caption);
    texts.push_back({&row, caption, hint});
  }
  return texts;
}
