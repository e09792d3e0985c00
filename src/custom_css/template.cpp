/*
 * Holds the starting text of the style sheet in two languages and picks one by language code. Both
 * texts are compiled in and handed out as views without copying, so a view stays valid for the
 * whole run. They list the same variables, defaults and examples, so a change to one belongs in
 * the other too.
 */
#include "custom_css/template.h"

#include "i18n/i18n.h"

namespace quelto {
namespace {

// CSS comments do not nest: the first closing mark ends the one that is open. The guide is
// therefore one comment and each example another, with no comment inside an example, and deleting
// the first and last line of an example leaves a working rule. The tip about --md-heading rests on
// the cascade, where an !important declaration in a sheet beats an ordinary inline style.
constexpr std::string_view kEnglishTemplate = R"css(/* quelto custom color-scheme CSS
 * =====================================================================
 *
 * This sheet is loaded last on the preview page, after every built-in style, so whatever it
 * sets wins. It takes effect as soon as you save it: no restart, no refresh.
 * Override the colour variables below, or write any CSS you like.
 *
 * Variables (light-theme default, meaning)
 *   --md-bg            #ffffff                 page background
 *   --md-text          #333333                 body text
 *   --md-heading       #333333                 headings
 *   --md-link          #2563eb                 links
 *   --md-link-hover    #1d4ed8                 link hover
 *   --md-bq-border     #dddddd                 blockquote left bar
 *   --md-bq-text       #666666                 blockquote text
 *   --md-pre-bg        #f5f5f5                 code block background
 *   --md-code-bg       #f0f0f0                 inline code background
 *   --md-tbl-border    #dddddd                 table borders
 *   --md-th-bg         #f5f5f5                 table header background
 *   --md-tr-alt-bg     transparent             stripe of even table rows; a colour turns striping on
 *   --toc-bg           rgba(255,255,255,0.96)  outline panel background
 *   --toc-border       #e0e0e0                 outline panel border
 *   --toc-text         #333333                 outline text
 *   --toc-hover        #f0f0f0                 outline hover
 *   --toc-active       var(--md-link)          text of the outline entry at the reading position
 *                                              (follows the link colour)
 *   --toc-active-bg    transparent             background of that entry; a colour turns it on
 *
 * Tips
 *   - Put dark-theme variables inside a [data-theme="dark"] selector.
 *   - When a built-in colour scheme is chosen in the settings panel, its variables are set as
 *     inline styles, so an override needs !important, for example:
 *         --md-heading: #E63946 !important;
 *   - To go back to the defaults, comment out or empty this file.
 */

/* Example 1: a light theme
:root {
  --md-bg: #fdf6ec;
  --md-heading: #b45309;
}
*/

/* Example 2: a dark theme
[data-theme="dark"] {
  --md-bg: #1a1a2e;
  --md-heading: #82aaff;
}
*/

/* Example 3: any CSS
body {
  letter-spacing: 0.02em;
}
*/
)css";

// read_custom_css returns a sheet only when it is valid UTF-8, so these characters must stay in
// that encoding for a sheet made from them to be read back.
constexpr std::string_view kChineseTemplate = R"css(/* quelto 自定义配色 CSS
 * =====================================================================
 *
 * 本文件在预览页面的所有内置样式之后最后加载，因此这里的设置优先生效。
 * 保存后立即生效，无需重启，也无需刷新。
 * 可以覆盖下面的颜色变量，也可以编写任意 CSS。
 *
 * 可覆盖的变量（浅色主题默认值，含义）
 *   --md-bg            #ffffff                 页面背景
 *   --md-text          #333333                 正文文字
 *   --md-heading       #333333                 标题
 *   --md-link          #2563eb                 链接
 *   --md-link-hover    #1d4ed8                 链接悬停
 *   --md-bq-border     #dddddd                 引用块左侧竖线
 *   --md-bq-text       #666666                 引用块文字
 *   --md-pre-bg        #f5f5f5                 代码块背景
 *   --md-code-bg       #f0f0f0                 行内代码背景
 *   --md-tbl-border    #dddddd                 表格边框
 *   --md-th-bg         #f5f5f5                 表头背景
 *   --md-tr-alt-bg     transparent             表格偶数行条纹；设为颜色即开启条纹
 *   --toc-bg           rgba(255,255,255,0.96)  大纲面板背景
 *   --toc-border       #e0e0e0                 大纲面板边框
 *   --toc-text         #333333                 大纲文字
 *   --toc-hover        #f0f0f0                 大纲悬停
 *   --toc-active       var(--md-link)          当前阅读位置所在大纲条目的文字（跟随链接颜色）
 *   --toc-active-bg    transparent             该条目的背景；设为颜色即开启
 *
 * 提示
 *   - 深色主题的变量请写在 [data-theme="dark"] 选择器中。
 *   - 在设置面板中选择了内置配色方案时，其变量以内联样式设置，覆盖时需要加 !important，例如：
 *         --md-heading: #E63946 !important;
 *   - 注释掉或清空本文件即可恢复默认样式。
 */

/* 示例 1：浅色主题
:root {
  --md-bg: #fdf6ec;
  --md-heading: #b45309;
}
*/

/* 示例 2：深色主题
[data-theme="dark"] {
  --md-bg: #1a1a2e;
  --md-heading: #82aaff;
}
*/

/* 示例 3：任意 CSS
body {
  letter-spacing: 0.02em;
}
*/
)css";

}  // namespace

// Only the first two characters count, and their case matters: "zh", "zh-CN" and "zh-TW" give the
// Chinese text, while "en", "ZH" and an empty code give the English one.
std::string_view custom_css_template_for(std::string_view lang_code) {
  return lang_code.starts_with("zh") ? kChineseTemplate : kEnglishTemplate;
}

// Asks for the language at each call and keeps nothing, so the result follows whatever
// current_lang_code returns at that moment.
std::string_view custom_css_template() { return custom_css_template_for(current_lang_code()); }

}  // namespace quelto
