// Words and lines of the document as the Markdown commands see them.

function isWordChar(ch) {
  if (!ch) return false;
  if (/[A-Za-z0-9_]/.test(ch)) return true;
  var code = ch.charCodeAt(0);
  return (code >= 0x3400 && code <= 0x4dbf) || (code >= 0x4e00 && code <= 0x9fff) || (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0x3040 && code <= 0x30ff) || (code >= 0xac00 && code <= 0xd7af);
}

// The run of word characters around pos within its line, or null when there is none.
export function wordAt(doc, pos) {
  var line = doc.lineAt(pos);
  var text = line.text;
  var start = pos - line.from;
  var end = start;
  while (start > 0 && isWordChar(text[start - 1])) start--;
  while (end < text.length && isWordChar(text[end])) end++;
  return start === end ? null : { from: line.from + start, to: line.from + end };
}

var TASK_ITEM = /^\s*([-*+]|\d+[.)])\s+\[[ xX]\]\s+/;
var BULLET_ITEM = /^\s*[-*+]\s+/;
var ORDERED_ITEM = /^\s*\d+[.)]\s+/;
export var LIST_ITEM_PREFIX = /^[ \t]*(?:[-*+][ \t]+(?:\[[ xX]\][ \t]+)?|\d{1,9}[.)][ \t]+)/;

export function listKind(text) {
  if (TASK_ITEM.test(text)) return 'task';
  if (BULLET_ITEM.test(text)) return 'bullet';
  if (ORDERED_ITEM.test(text)) return 'ordered';
  return 'plain';
}

// A line without its heading prefix, its first quote mark and its list marker; indentation kept.
export function stripLine(text) {
  return text.replace(/^#{1,6}\s+/, '').replace(/>\s?/, '').replace(/^(\s*)(?:[-*+]|\d+[.)])\s+(?:\[[ xX]\]\s+)?/, '$1');
}

// Line numbers touched by any selection range, each once, ascending.
export function touchedLines(state) {
  var numbers = {};
  state.selection.ranges.forEach(function (range) {
    var last = state.doc.lineAt(range.to).number;
    for (var n = state.doc.lineAt(range.from).number; n <= last; n++) numbers[n] = true;
  });
  return Object.keys(numbers).map(Number).sort(function (a, b) { return a - b; });
}
