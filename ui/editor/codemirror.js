// The CodeMirror 6 library, loaded before the editor as window.__cm6.
export function codemirror() {
  var cm = window.__cm6;
  if (!cm) throw new Error('[editor.js] window.__cm6 未加载：cm6.min.js 必须先于 editor.js 注入');
  return cm;
}
