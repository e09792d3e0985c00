// Commands over whole lines: lists, quotes, indentation and the list item a new line continues.
import { codemirror } from './codemirror.js';
import { listKind, stripLine, touchedLines } from './text.js';
import { dispatchTyped, changeEachRange } from './typing.js';

var NEXT_KIND = { plain: 'bullet', bullet: 'ordered', ordered: 'task', task: 'plain' };

// Replaces whole lines: `make(text, index)` gives the new text of each touched line.
function rewriteLines(view, make) {
  var doc = view.state.doc;
  var changes = [];
  touchedLines(view.state).forEach(function (number, index) {
    var line = doc.line(number);
    var text = make(line.text, index);
    if (text !== line.text) changes.push({ from: line.from, to: line.to, insert: text });
  });
  if (changes.length) dispatchTyped(view, { changes: changes });
  return true;
}

// Plain, bullet, ordered, task and back: the first touched line's kind decides the next for all.
export function cycleList(view) {
  var first = view.state.doc.line(touchedLines(view.state)[0]).text;
  var kind = NEXT_KIND[listKind(first)];
  return rewriteLines(view, function (text, index) {
    var stripped = stripLine(text);
    var indent = /^[ \t]*/.exec(stripped)[0];
    var rest = stripped.slice(indent.length);
    if (kind === 'bullet') return indent + '- ' + rest;
    if (kind === 'ordered') return indent + (index + 1) + '. ' + rest;
    if (kind === 'task') return indent + '- [ ] ' + rest;
    return stripped;
  });
}

export function quoteLines(view) {
  return rewriteLines(view, function (text) { return text === '' ? '>' : '> ' + stripLine(text); });
}

export function outdent(view) {
  var doc = view.state.doc;
  var changes = [];
  touchedLines(view.state).forEach(function (number) {
    var line = doc.line(number);
    var cut = line.text.slice(0, 4) === '    ' ? 4 : (line.text[0] === '\t' || line.text[0] === ' ' ? 1 : 0);
    if (cut) changes.push({ from: line.from, to: line.from + cut });
  });
  if (changes.length) dispatchTyped(view, { changes: changes });
  return true;
}

export function insertSpaces(view) {
  dispatchTyped(view, view.state.replaceSelection('    '));
  return true;
}

export function newlineWithContinuation(view) {
  var cm = codemirror();
  var doc = view.state.doc;
  return changeEachRange(view, function (range) {
    var line = doc.lineAt(range.from);
    var before = doc.sliceString(line.from, range.from);
    var insert = '\n' + /^[ \t]*/.exec(before)[0];
    var item = /^(\s*)([-*+]|\d+\.)\s+/.exec(before);
    // Only an item with text continues: an empty one ends the list.
    if (item && before.trim().length > item[0].trim().length) {
      insert += /\d/.test(item[2]) ? (parseInt(item[2], 10) + 1) + '. ' : item[2] + ' ';
    }
    return { changes: { from: range.from, to: range.to, insert: insert }, range: cm.EditorSelection.cursor(range.from + insert.length) };
  });
}
