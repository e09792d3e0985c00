// A document's own line ends under an editor that works in line feeds. A save writes every line the
// writer left alone with the end it had in the file, a changed line with the end of the line it
// replaced, and a new line with the file's usual end (CRLF when most of its lines end so, else LF):
// only the bytes the writer changed change.
(function () {
  'use strict';

  // The lines of a text and the end of each ("" for a last line without one), split as the editor
  // splits them.
  function splitLines(text) {
    var lines = [];
    var ends = [];
    var pattern = /\r\n|\r|\n/g;
    var from = 0;
    for (var match = pattern.exec(text); match; match = pattern.exec(text)) {
      lines.push(text.slice(from, match.index));
      ends.push(match[0]);
      from = pattern.lastIndex;
    }
    lines.push(text.slice(from));
    ends.push('');
    return { lines: lines, ends: ends };
  }

  function usualEnd(ends) {
    var counts = { '\r\n': 0, '\n': 0, '\r': 0 };
    ends.forEach(function (end) { if (end) counts[end]++; });
    var usual = '\n';
    ['\r\n', '\r'].forEach(function (end) { if (counts[end] > counts[usual]) usual = end; });
    return usual;
  }

  // The pairs [i, j] of lines that stand exactly once in a[aFrom, aTo) and once in b[bFrom, bTo),
  // as many as keep one order in both: the lines surely left alone.
  function anchors(a, aFrom, aTo, b, bFrom, bTo) {
    var seen = new Map();
    for (var i = aFrom; i < aTo; i++) {
      var entry = seen.get(a[i]);
      if (entry) entry.inA++;
      else seen.set(a[i], { inA: 1, inB: 0, i: i, j: -1 });
    }
    for (var j = bFrom; j < bTo; j++) {
      var found = seen.get(b[j]);
      if (found) { found.inB++; found.j = j; }
    }
    var pairs = [];
    seen.forEach(function (entry) { if (entry.inA === 1 && entry.inB === 1) pairs.push([entry.i, entry.j]); });
    pairs.sort(function (x, y) { return x[0] - y[0]; });
    // The longest run of pairs whose j grow with their i (patience sorting).
    var tops = [];
    var links = new Array(pairs.length);
    pairs.forEach(function (pair, at) {
      var low = 0;
      var high = tops.length;
      while (low < high) {
        var middle = (low + high) >> 1;
        if (pairs[tops[middle]][1] < pair[1]) low = middle + 1;
        else high = middle;
      }
      links[at] = low > 0 ? tops[low - 1] : -1;
      tops[low] = at;
    });
    var kept = [];
    for (var k = tops.length ? tops[tops.length - 1] : -1; k >= 0; k = links[k]) kept.push(pairs[k]);
    return kept.reverse();
  }

  // Between two lines surely left alone: equal lines at either edge keep their ends, and the lines
  // between take the ends of the lines they replaced, in order; lines beyond those the usual end.
  function fillStretch(old, lines, ends, usual, aFrom, aTo, bFrom, bTo) {
    while (aFrom < aTo && bFrom < bTo && old.lines[aFrom] === lines[bFrom]) ends[bFrom++] = old.ends[aFrom++];
    while (aTo > aFrom && bTo > bFrom && old.lines[aTo - 1] === lines[bTo - 1]) ends[--bTo] = old.ends[--aTo];
    for (var j = bFrom; j < bTo; j++) ends[j] = aFrom + j - bFrom < aTo ? old.ends[aFrom + j - bFrom] : usual;
  }

  // The end each edited line gets.
  function endsFor(old, lines, usual) {
    var ends = new Array(lines.length);
    var a = old.lines;
    var head = 0;
    while (head < a.length && head < lines.length && a[head] === lines[head]) { ends[head] = old.ends[head]; head++; }
    var tailA = a.length;
    var tailB = lines.length;
    while (tailA > head && tailB > head && a[tailA - 1] === lines[tailB - 1]) {
      tailA--;
      tailB--;
      ends[tailB] = old.ends[tailA];
    }
    var i0 = head;
    var j0 = head;
    anchors(a, head, tailA, lines, head, tailB).concat([[tailA, tailB]]).forEach(function (pair) {
      fillStretch(old, lines, ends, usual, i0, pair[0], j0, pair[1]);
      if (pair[1] < tailB) ends[pair[1]] = old.ends[pair[0]];
      i0 = pair[0] + 1;
      j0 = pair[1] + 1;
    });
    // A line with lines after it needs an end (the file's last line may have had none); the last has none.
    for (var j = 0; j < lines.length - 1; j++) if (!ends[j]) ends[j] = usual;
    ends[lines.length - 1] = '';
    return ends;
  }

  // Whether a text ends a line with a carriage return alone (old Mac files): the page's line numbers
  // count line feeds only, so such a line break lies inside a numbered line.
  function hasLoneCr(text) { return /\r(?!\n)/.test(text); }

  // The editor's text `edited` (lines split by line feeds) with the line ends of `original`, the
  // file's text it was last read or written as.
  function restore(original, edited) {
    if (original.indexOf('\r') < 0) return edited;
    var onlyCrlf = !hasLoneCr(original) && !/[^\r]\n/.test(original) && original.charAt(0) !== '\n';
    if (onlyCrlf) return edited.replace(/\n/g, '\r\n');
    var old = splitLines(original);
    var lines = edited.split('\n');
    var ends = endsFor(old, lines, usualEnd(old.ends));
    var parts = new Array(2 * lines.length);
    for (var j = 0; j < lines.length; j++) {
      parts[2 * j] = lines[j];
      parts[2 * j + 1] = ends[j];
    }
    return parts.join('');
  }

  window.__mdLineEnds = { restore: restore, hasLoneCr: hasLoneCr };
})();
