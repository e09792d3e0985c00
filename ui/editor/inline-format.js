// Inline formatting: markers put around or taken off the selection or the word at the cursor.
import { codemirror } from './codemirror.js';
import { wordAt } from './text.js';
import { dispatchTyped, changeEachRange } from './typing.js';

// The command that toggles the marker ("**", "*", "~~", …) around each selection.
export function wrapInline(marker) {
  return function (view) {
    var cm = codemirror();
    var doc = view.state.doc;
    var size = marker.length;
    var slice = function (from, to) { return doc.sliceString(Math.max(0, from), Math.min(doc.length, to)); };
    // For "*", a star that belongs to "**" on either side is bold, not this marker.
    var partOfDouble = function (openAt, closeEnd) {
      return marker === '*' && (slice(openAt - 1, openAt) === '*' || slice(closeEnd, closeEnd + 1) === '*');
    };
    var surrounded = function (from, to) {
      return slice(from - size, from) === marker && slice(to, to + size) === marker && !partOfDouble(from - size, to + size);
    };
    return changeEachRange(view, function (range) {
      if (!range.empty) {
        if (surrounded(range.from, range.to)) {
          return {
            changes: [{ from: range.from - size, to: range.from }, { from: range.to, to: range.to + size }],
            range: cm.EditorSelection.range(range.from - size, range.to - size)
          };
        }
        var text = doc.sliceString(range.from, range.to);
        if (text.length > 2 * size && text.slice(0, size) === marker && text.slice(-size) === marker) {
          var inner = text.slice(size, -size);
          return { changes: { from: range.from, to: range.to, insert: inner }, range: cm.EditorSelection.range(range.from, range.from + inner.length) };
        }
        return {
          changes: { from: range.from, to: range.to, insert: marker + text + marker },
          range: cm.EditorSelection.range(range.from, range.from + text.length + 2 * size)
        };
      }
      var word = wordAt(doc, range.head);
      if (word && surrounded(word.from, word.to)) {
        return {
          changes: [{ from: word.from - size, to: word.from }, { from: word.to, to: word.to + size }],
          range: cm.EditorSelection.cursor(range.head - size)
        };
      }
      return { changes: { from: range.head, insert: marker + marker }, range: cm.EditorSelection.cursor(range.head + size) };
    });
  };
}

var FORMAT_MARKERS = ['**', '__', '~~', '==', '%%', '`', '*', '_', '$'];
var FORMAT_PATTERN = /\*\*|__|~~|==|%%|`|\*|_|\$/g;

// Takes every inline marker out of each selection (or the word at the cursor) and of the markers
// around it on its line.
export function clearFormat(view) {
  var cm = codemirror();
  var doc = view.state.doc;
  var changed = false;
  var spec = view.state.changeByRange(function (range) {
    var from = range.from;
    var to = range.to;
    if (range.empty) {
      var word = wordAt(doc, range.head);
      if (!word) return { range: range };
      from = word.from;
      to = word.to;
    }
    var lineStart = doc.lineAt(from).from;
    var lineEnd = doc.lineAt(to).to;
    for (var widened = true; widened;) {
      widened = FORMAT_MARKERS.some(function (marker) {
        var size = marker.length;
        if (from - size < lineStart || to + size > lineEnd) return false;
        if (doc.sliceString(from - size, from) !== marker || doc.sliceString(to, to + size) !== marker) return false;
        from -= size;
        to += size;
        return true;
      });
    }
    var text = doc.sliceString(from, to);
    var cleaned = text.replace(FORMAT_PATTERN, '');
    if (cleaned === text) return { range: range };
    changed = true;
    var next = range.empty
      ? cm.EditorSelection.cursor(from + doc.sliceString(from, range.head).replace(FORMAT_PATTERN, '').length)
      : cm.EditorSelection.range(from, from + cleaned.length);
    return { changes: { from: from, to: to, insert: cleaned }, range: next };
  });
  if (changed) dispatchTyped(view, spec);
  return true;
}
