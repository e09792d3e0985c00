// Find in the rendered document (Ctrl+F): plain text or a regular expression, with or without case,
// whole words only; counts the matches, steps through them and paints them with the CSS highlight
// registry, which leaves the document's nodes untouched, so an in-place refresh simply finds again.
// While the split editor is open (__mdFindTarget) find and replace run over the source in the editor
// instead. Elsewhere replacing changes the document's source: an editing mode's own replace
// (__mdFindReplace), else, in the reading view, the file itself, saved and refreshed in place.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui) return;
  var LIMIT = 5000;  // matches painted and counted at most
  var highlights = window.CSS && CSS.highlights && typeof Highlight === 'function' ? CSS.highlights : null;
  var options = { caseSensitive: false, wholeWord: false, regex: false };
  var matches = [];  // Ranges, in document order
  var starts = [];   // text offset of each match, to find the same place again after a refresh
  var current = -1;
  var bar = null;
  var input, count, dropLayer, timer = 0;

  function escapeRegex(text) { return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

  // The query as a global regular expression, or null when it is empty or does not compile.
  function pattern(query) {
    if (!query) return null;
    var source = options.regex ? query : escapeRegex(query);
    if (options.wholeWord) source = '(?<![\\p{L}\\p{N}_])(?:' + source + ')(?![\\p{L}\\p{N}_])';
    try {
      return new RegExp(source, 'gu' + (options.caseSensitive ? '' : 'i'));
    } catch (e) {
      return null;
    }
  }

  // The last of `count` entries in order of their starts (`startOf`) that starts at or before `offset`.
  function lastStartingBy(count, startOf, offset) {
    var low = 0;
    var high = count - 1;
    while (low < high) {
      var middle = (low + high + 1) >> 1;
      if (startOf(middle) <= offset) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  // The DOM position of a text offset: the last text node starting at or before it.
  function position(nodes, offset) {
    var entry = nodes[lastStartingBy(nodes.length, function (i) { return nodes[i].start; }, offset)];
    return { node: entry.node, offset: Math.min(offset - entry.start, entry.node.nodeValue.length) };
  }

  function rangeOf(nodes, start, end) {
    var from = position(nodes, start);
    var to = position(nodes, end);
    var range = document.createRange();
    range.setStart(from.node, from.offset);
    range.setEnd(to.node, to.offset);
    return range;
  }

  // The split editor's source, when it is open: { text, cursor, show(start, end), clear(), replace(text) }.
  function source() {
    return typeof window.__mdFindTarget === 'function' ? window.__mdFindTarget() : null;
  }

  function collect(regex) {
    var target = source();
    if (target) return collectIn(target.text, regex, function (start, end) { return { start: start, end: end }; });
    var doc = ui.documentText();
    return collectIn(doc.text, regex, function (start, end) { return rangeOf(doc.nodes, start, end); });
  }

  function collectIn(text, regex, make) {
    var found = [];
    var offsets = [];
    var match;
    while ((match = regex.exec(text)) && found.length < LIMIT) {
      if (match[0].length === 0) {  // an empty match would never advance
        regex.lastIndex += text.codePointAt(regex.lastIndex) > 0xffff ? 2 : 1;
        continue;
      }
      found.push(make(match.index, match.index + match[0].length));
      offsets.push(match.index);
    }
    return { ranges: found, starts: offsets };
  }

  // ---- a windowed body: what the page does not hold is searched in the text of its units, which the
  // server gives, joined to the first screen's as the page runs them on from block to block; a match
  // there is { unit, last, nth, tail } (the units it starts and ends in, -1 for the first screen,
  // their count for the text after them) until its units come in and it has a range ----
  function windowed() { return source() ? null : window.__mdWindowed || null; }
  var unitRanges = new Map();   // unit index -> the ranges of the query in its blocks
  var crossRanges = new Map();  // first unit -> the range of the match that goes on past it, and its last unit
  var entries = new Map();      // unit index -> where in it a match from the unit before ends
  var searching = 0;            // the search under way: a newer one drops an older one's results

  // Characters one call of the regular expression searches, so that none takes long (in V8 a window
  // four times as large searched several times slower a character).
  var WINDOW = 1 << 16;
  var MARGIN = 1 << 12;  // a match ending this near the window's end may go on past it: search more
  var BEHIND = 64;       // characters before a window's first match, for the look-behinds

  // A search of `texts` joined by line breaks, a window at a time. `next(deadline)` gives the next
  // match { start, end }, null after the last, or false when the deadline came first.
  function joinedSearch(texts, regex) {
    var starts = [0];
    for (var i = 0; i < texts.length; i++) starts.push(starts[i] + texts[i].length + 1);
    var total = starts[texts.length] - 1;

    // The text (a line break between two) that `offset` falls in: the break after one counts to it.
    function textAt(offset) {
      return lastStartingBy(texts.length, function (k) { return starts[k]; }, offset);
    }

    function slice(from, to) {
      var parts = [];
      for (var k = textAt(from); k < texts.length && starts[k] < to; k++) {
        parts.push(texts[k].slice(Math.max(0, from - starts[k]), to - starts[k]));
        if (starts[k + 1] <= to) parts.push('\n');
      }
      return parts.join('');
    }

    var at = 0;     // where the next match may begin
    var base = 0;   // of the window
    var text = null;
    function load(from, length) {
      base = Math.max(0, from - BEHIND);
      text = slice(base, Math.min(total, from + length));
    }

    function next(deadline) {
      var length = WINDOW;
      while (at <= total) {
        var end = text === null ? 0 : base + text.length;
        if (text === null || (end < total && at > end - MARGIN)) {
          load(at, length);
          end = base + text.length;
        }
        regex.lastIndex = at - base;
        var match = regex.exec(text);
        var open = end < total;
        if (!match) {
          if (!open) break;
          at = Math.max(at, end - MARGIN);
          text = null;
        } else {
          var start = base + match.index;
          var stop = start + match[0].length;
          if (open && stop > end - MARGIN) {
            // It may go on past the window: from its start again, with more text when it began there.
            length = start > at ? WINDOW : length * 2;
            at = start;
            load(at, length);
            continue;
          }
          if (match[0].length) {
            at = stop;
            return { start: start, end: stop };
          }
          at = start + (text.codePointAt(match.index) > 0xffff ? 2 : 1);  // an empty match would never advance
        }
        if (performance.now() > deadline) return false;
      }
      at = total + 1;
      return null;
    }

    return { next: next, starts: starts, textAt: textAt };
  }

  function rangeFor(match) {
    if (!match || match.unit === undefined) return match;
    var body = windowed();
    if (!body) return null;
    if (match.last !== match.unit) return crossingRange(body, match);
    if (!body.isShown(match.unit)) return null;
    if (!unitRanges.has(match.unit)) {
      var regex = pattern(input.value);
      var doc = ui.documentText(body.unitElement(match.unit));
      if (regex) regex.lastIndex = entries.get(match.unit) || 0;
      unitRanges.set(match.unit, regex ? collectIn(doc.text, regex, function (start, end) { return rangeOf(doc.nodes, start, end); }).ranges : []);
    }
    var ranges = unitRanges.get(match.unit);
    return ranges[Math.min(match.nth, ranges.length - 1)] || null;
  }

  // The page's own text around the units, { before, after }, each { text, nodes }: the first screen,
  // and what stands after the units (white space between the page's scripts).
  function outsideTexts(body) {
    var doc = ui.documentText(null, { outside: body.box });
    var nodes = doc.nodes;
    var split = nodes.length;
    while (split && body.box.compareDocumentPosition(nodes[split - 1].node) & Node.DOCUMENT_POSITION_FOLLOWING) split--;
    var cut = split < nodes.length ? nodes[split].start : doc.text.length;
    var previous = split ? nodes[split - 1] : null;
    // A line break the walk put between the last text before the units and the first after them.
    var beforeEnd = previous && previous.start + previous.node.nodeValue.length < cut ? cut - 1 : cut;
    return {
      before: { text: doc.text.slice(0, beforeEnd), nodes: nodes.slice(0, split) },
      after: { text: doc.text.slice(cut), nodes: nodes.slice(split).map(function (entry) { return { node: entry.node, start: entry.start - cut }; }) }
    };
  }

  // The text of `unit` as the search joined it: -1 before the units, their count after them.
  function segmentText(body, unit) {
    if (unit < 0) return outsideTexts(body).before;
    return unit < body.unitCount() ? ui.documentText(body.unitElement(unit)) : outsideTexts(body).after;
  }

  // A match that goes on from one unit into the next ones, found again in their blocks once all are
  // held: where it stands counted back from the end of its first unit, else the match over that end.
  function crossingRange(body, match) {
    var held = Math.min(match.last, body.unitCount() - 1);
    for (var unit = Math.max(0, match.unit); unit <= held; unit++) if (!body.isShown(unit)) return null;
    if (crossRanges.has(match.unit)) return crossRanges.get(match.unit).range;
    var text = '';
    var nodes = [];
    var firstEnd = 0;
    for (unit = match.unit; unit <= match.last; unit++) {
      var doc = segmentText(body, unit);
      if (unit !== match.unit) text += '\n';
      var offset = text.length;
      doc.nodes.forEach(function (entry) { nodes.push({ node: entry.node, start: offset + entry.start }); });
      text += doc.text;
      if (unit === match.unit) firstEnd = text.length;
    }
    var regex = pattern(input.value);
    var found = null;
    if (regex && nodes.length) {
      var sticky = new RegExp(regex.source, regex.flags + 'y');
      sticky.lastIndex = Math.max(0, firstEnd - match.tail);
      found = sticky.exec(text);
      if (!found || found.index + found[0].length <= firstEnd + 1) found = firstOver(text, regex, firstEnd);
    }
    var range = found ? rangeOf(nodes, found.index, found.index + found[0].length) : null;
    crossRanges.set(match.unit, { range: range, last: match.last });
    return range;
  }

  // The first match of `regex` in `text` that begins by `end` and runs on past the line break there.
  function firstOver(text, regex, end) {
    for (var match; (match = regex.exec(text)) && match.index <= end;) {
      if (match.index + match[0].length > end + 1) return match;
      if (!match[0].length) regex.lastIndex++;
    }
    return null;
  }

  // The blocks of `unit` came in anew: the ranges made in its old ones are gone.
  function forgetUnit(unit) {
    unitRanges.delete(unit);
    crossRanges.forEach(function (cross, first) {
      if (first <= unit && unit <= cross.last) crossRanges.delete(first);
    });
  }

  // Finds over the page's text and the units' joined in the page's order, a few milliseconds a turn.
  function searchWindowed(body, regex, done) {
    var token = ++searching;
    unitRanges = new Map();
    crossRanges = new Map();
    entries = new Map();
    var found = { ranges: [], starts: [] };
    if (!regex) { done(found); return; }
    var outside = outsideTexts(body);
    function run(units) {
      var texts = [outside.before.text].concat(units);
      var after = outside.after.text ? texts.push(outside.after.text) - 1 : -1;
      var search = joinedSearch(texts, regex);
      var counted = -1;  // the unit of the last match within one unit, and how many it had
      var nth = 0;
      (function turn() {
        if (token !== searching) return;
        var deadline = performance.now() + 8;
        var match;
        while (found.ranges.length < LIMIT && (match = performance.now() < deadline && search.next(deadline))) {
          var first = search.textAt(match.start);
          var last = search.textAt(match.end - 1);
          if (!last) {
            found.ranges.push(rangeOf(outside.before.nodes, match.start, match.end));
          } else if (first === after) {
            var from = search.starts[after];
            found.ranges.push(rangeOf(outside.after.nodes, match.start - from, match.end - from));
          } else if (first === last) {
            if (first !== counted) { counted = first; nth = 0; }
            found.ranges.push({ unit: first - 1, last: first - 1, nth: nth++ });
          } else {
            found.ranges.push({ unit: first - 1, last: last - 1, tail: search.starts[first + 1] - 1 - match.start });
            entries.set(last - 1, match.end - search.starts[last]);
          }
          found.starts.push(match.start);
        }
        if (match === false && found.ranges.length < LIMIT) setTimeout(turn, 0);
        else done(found);
      })();
    }
    body.unitTexts().then(run, function () { if (token === searching) run([]); });
  }

  function paint() {
    var target = source();
    if (target) {
      var shown = matches[current];
      if (shown) target.show(shown.start, shown.end); else target.clear();
      return;
    }
    if (!highlights) return;
    highlights.delete('md-find');
    highlights.delete('md-find-current');
    if (!matches.length) return;
    var ranges = windowed() ? matches.map(rangeFor).filter(Boolean) : matches;
    highlights.set('md-find', new Highlight(...ranges));
    var currentRange = rangeFor(matches[current]);
    if (currentRange) highlights.set('md-find-current', new Highlight(currentRange));
  }

  function showCount() {
    if (!bar) return;
    var total = matches.length >= LIMIT ? LIMIT + '+' : String(matches.length);
    count.textContent = input.value ? (matches.length ? current + 1 : 0) + '/' + total : '';
    bar.classList.toggle('__md_find_none', !!input.value && !matches.length);
  }

  // Brings the current match into view: its scrolling boxes first (wide tables, long code), then the page.
  function reveal() {
    var match = matches[current];
    if (!match || source()) return;  // the editor brings its match into view itself
    var range = rangeFor(match);
    if (!range) {
      // Its unit comes in first; the reader may have moved on by then.
      var body = windowed();
      if (body) {
        var shown = [];
        var held = Math.min(match.last, body.unitCount() - 1);
        for (var unit = Math.max(0, match.unit); unit <= held; unit++) shown.push(body.showUnit(unit));
        Promise.all(shown).then(function () {
          if (matches[current] !== match) return;
          paint();
          var el = rangeFor(match) ? null : body.unitElement(Math.max(0, match.unit));
          if (el) el.scrollIntoView();
          else reveal();
        });
      }
      return;
    }
    var holder = range.startContainer.parentElement;
    if (holder) holder.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    var box = range.getBoundingClientRect();
    var top = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--md-titlebar-h')) || 0;
    if (box.top < top + 48 || box.bottom > innerHeight - 24) window.scrollBy(0, box.top - (innerHeight + top) / 3);
  }

  function firstFrom(offset) {
    for (var i = 0; i < starts.length; i++) if (starts[i] >= offset) return i;
    return starts.length ? 0 : -1;
  }

  function firstInView() {
    if (source()) return matches.length ? 0 : -1;
    var body = windowed();
    var top = body ? body.unitBelow(0) : 0;
    for (var i = 0; i < matches.length; i++) {
      var unit = matches[i].unit;
      if (unit === undefined ? matches[i].getBoundingClientRect().bottom > 0
        : unit < 0 ? body.box.getBoundingClientRect().top > 0 : unit >= top) return i;
    }
    return matches.length ? 0 : -1;
  }

  // Finds the query again; `keepPlace` stays at the match nearest the current one (a refresh),
  // otherwise starts at the first match in view.
  function search(keepPlace) {
    var regex = pattern(input.value);
    var before = current >= 0 ? starts[current] : 0;
    bar.classList.toggle('__md_find_invalid', !!input.value && !regex);
    var body = windowed();
    if (body) {
      searchWindowed(body, regex, function (found) { showFound(found, keepPlace, before); });
      return;
    }
    showFound(regex ? collect(regex) : { ranges: [], starts: [] }, keepPlace, before);
  }

  function showFound(found, keepPlace, before) {
    matches = found.ranges;
    starts = found.starts;
    current = keepPlace ? firstFrom(before) : firstInView();
    paint();
    showCount();
    if (!keepPlace) reveal();
  }

  function step(by) {
    if (!matches.length) return;
    current = (current + by + matches.length) % matches.length;
    paint();
    showCount();
    reveal();
  }

  function toggle(glyph, option) {
    var node = ui.button('__md_find_toggle', null, glyph);
    node.setAttribute('aria-pressed', 'false');
    node.addEventListener('click', function () {
      options[option] = !options[option];
      node.setAttribute('aria-pressed', options[option] ? 'true' : 'false');
      search(false);
      input.focus();
    });
    return node;
  }

  function replaceRow() {
    var row = ui.el('div', '__md_find_replace');
    var replacement = ui.attr(ui.el('input', '__md_input'), 'placeholder', 'findbar.replacePh');
    var one = ui.label(ui.button(), 'findbar.replaceOne');
    var all = ui.label(ui.button(), 'findbar.replaceAll');
    function replace(everything) {
      var regex = pattern(input.value);
      var run = replacer();
      if (!regex || !run) { ui.toast(ui.t('findbar.replaceNone')); return; }
      // Plain text is replaced as written; a regular expression may name its groups ($1).
      var text = options.regex ? replacement.value : replacement.value.replace(/\$/g, '$$$$');
      var request = { regex: regex, replacement: text, all: everything, index: Math.max(current, 0) };
      request.inText = function (source) { return replacedInText(source, request); };  // for the editing modes
      Promise.resolve(run(request))
        .then(function (replaced) {
          search(true);
          if (!replaced) ui.toast(ui.t('findbar.replaceNone'));
          else ui.toast(everything ? ui.t('findbar.replacedAll', { count: replaced }) : ui.t('findbar.replacedOne'), 'success');
        }, function () { ui.toast(ui.t('findbar.replaceUnavailable'), 'error'); });
    }
    one.addEventListener('click', function () { replace(false); });
    all.addEventListener('click', function () { replace(true); });
    row.appendChild(replacement);
    row.appendChild(one);
    row.appendChild(all);
    return row;
  }

  // `text` with the match `found` at `index` replaced. The replacement goes through a copy of the
  // global `regex` without "g", so that "$1" names the groups of this match.
  function replacedAt(text, regex, replacement, index, found) {
    var once = new RegExp(regex.source, regex.flags.replace('g', ''));
    return text.slice(0, index) + found.replace(once, replacement) + text.slice(index + found.length);
  }

  // ---- replace in the split editor: every match, or the current one (else the first from the cursor) ----
  function replaceInSource(request) {
    var target = source();
    var text = target.text;
    var regex = request.regex;
    if (request.all) {
      var count = (text.match(regex) || []).length;
      if (count) target.replace(text.replace(regex, request.replacement));
      return count;
    }
    regex.lastIndex = current >= 0 ? starts[current] : target.cursor;
    var match = regex.exec(text);
    if (!match) {
      regex.lastIndex = 0;
      match = regex.exec(text);
    }
    if (!match) return 0;
    target.replace(replacedAt(text, regex, request.replacement, match.index, match[0]));
    return 1;
  }

  // ---- replace in the reading view: the document's source, saved, then the page refreshed ----
  function succeeded(answer) {
    if (answer.error) throw new Error(answer.error);
    return answer;
  }

  // The document text with the request's replacement made, and how many matches it replaced; null
  // when nothing matches. The `index`-th match of the page stands for the same match of the source
  // when both count alike; otherwise the first one is replaced.
  function replacedInText(text, request) {
    var found = Array.from(text.matchAll(request.regex));
    if (!found.length) return null;
    if (request.all) return { text: text.replace(request.regex, request.replacement), count: found.length };
    var pick = found[found.length === matches.length ? request.index : 0];
    return { text: replacedAt(text, request.regex, request.replacement, pick.index, pick[0]), count: 1 };
  }

  function replaceInFile(request) {
    return fetch('/_edit/content', { cache: 'no-store' }).then(ui.jsonAnswer).then(succeeded).then(function (answer) {
      if (typeof answer.content !== 'string') throw new Error('no content');
      var result = replacedInText(answer.content, request);
      if (!result) return 0;
      var body = { content: result.text, manual: true };
      if (typeof answer.path === 'string') body.path = answer.path;
      return fetch('/_edit/save', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
        .then(ui.jsonAnswer).then(succeeded).then(function () {
          if (typeof window.__mdTakeShownRead === 'function') window.__mdTakeShownRead(answer);
          var refresh = window.__mdNormalExternalRefresh || window.__mdSwapFromServer;
          return (refresh ? refresh() : Promise.resolve(true)).then(function () { return result.count; });
        });
    });
  }

  function replacer() {
    if (source()) return replaceInSource;
    if (typeof window.__mdFindReplace === 'function') return window.__mdFindReplace;
    return window === window.top && window.__mdDocPath && !window.__mdExportStatic ? replaceInFile : null;
  }

  function build() {
    bar = ui.el('div');
    bar.id = '__md_findbar';
    bar.setAttribute('role', 'search');
    var row = ui.el('div', '__md_find_row');
    var replaceToggle = ui.button('__md_find_toggle __md_find_replace_toggle', 'findbar.replaceToggle', '\u21c5');
    input = ui.attr(ui.el('input', '__md_input'), 'placeholder', 'findbar.searchPh');
    input.id = '__md_find_input';
    input.type = 'text';
    input.spellcheck = false;
    count = ui.el('span', '__md_find_count');
    count.setAttribute('aria-live', 'polite');
    var previous = ui.button('__md_find_step', 'findbar.prev', '\u2191');
    var next = ui.button('__md_find_step', 'findbar.next', '\u2193');
    var close = ui.button('__md_find_close', 'common.close', '\u00d7');
    [replaceToggle, input, count, toggle('Aa', 'caseSensitive'), toggle('W', 'wholeWord'), toggle('.*', 'regex'),
      previous, next, close].forEach(function (node) { row.appendChild(node); });
    bar.appendChild(row);
    var replacing = replaceRow();
    replacing.hidden = true;
    bar.appendChild(replacing);
    replaceToggle.addEventListener('click', function () { replacing.hidden = !replacing.hidden; });
    input.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(function () { search(false); }, 120);
    });
    input.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      clearTimeout(timer);
      if (!matches.length) search(false);
      step(event.shiftKey ? -1 : 1);
    });
    previous.addEventListener('click', function () { step(-1); });
    next.addEventListener('click', function () { step(1); });
    close.addEventListener('click', closeBar);
    document.body.appendChild(bar);
  }

  function openBar() {
    if (!bar) build();
    bar.hidden = false;
    // The replace controls show where replacing can work: an editing mode, or a document of this page.
    bar.querySelector('.__md_find_replace_toggle').hidden = !replacer();
    if (!dropLayer) dropLayer = ui.pushLayer(closeBar);
    var selected = String(document.getSelection() || '');
    if (selected && selected.length <= 200 && selected.indexOf('\n') < 0 && !bar.contains(document.activeElement)) {
      input.value = selected;
    }
    input.focus();
    input.select();
    search(false);
  }

  function closeBar() {
    if (!bar || bar.hidden) return;
    bar.hidden = true;
    if (dropLayer) dropLayer();
    dropLayer = null;
    matches = [];
    starts = [];
    current = -1;
    paint();  // with no match left this also clears the editor's mark
  }

  window.__mdOpenFind = openBar;
  window.__mdCloseFind = closeBar;

  document.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || !ui.matches('Ctrl+F', event)) return;
    event.preventDefault();
    openBar();
  });

  // A refreshed body holds new nodes: find again and stay near the match shown before. The later
  // part of a large page comes in many pieces: it is searched once, when it is whole.
  function searchAgain() {
    if (bar && !bar.hidden && input.value) search(true);
  }
  window.addEventListener('md-content-updated', function (event) {
    if (event.windowed) {
      event.blocks.forEach(function (el) { forgetUnit(Number(el.getAttribute('data-md-unit'))); });
      if (event.remapped) searchAgain();  // the document changed
      else if (bar && !bar.hidden && matches.length) paint();  // matches in units just come in get their ranges
    } else if (!event.appended) {
      searchAgain();
    }
  });
  if (window.__mdBodyComplete) window.__mdBodyComplete.then(searchAgain);
})();
