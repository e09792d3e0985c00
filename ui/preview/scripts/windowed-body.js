// A large document's body after its first screen, held only near the screen. The page carries the
// first screen; this script stands where the rest belongs and asks the server for the list of its
// units (runs of whole top-level blocks, tens of KB, each with the first source line it shows
// and its size) and the headings of the whole body. Each unit is a box: a placeholder of its estimated height until the
// reader comes within a few screens of it, then its blocks, asked for by source lines and put in a
// few at a turn; a unit far from the screen again gives its blocks back and keeps its height. So the
// browser lays out and keeps a few screens, whatever the document's size.
// window.__mdWindowed: the list and the ways to reach a line; window.__mdBodyComplete resolves once
// the list stands (true) or could not be had (false).
(function () {
  'use strict';
  var anchor = document.currentScript;
  var generation = window.__mdWindowedBody;
  var headDigest = null;  // of the body before the units (the first screen)
  if (!anchor || typeof generation !== 'number') return;

  var NEAR_SCREENS = 2;   // units within this many screens of the window are shown
  var KEEP_SCREENS = 6;   // shown units beyond this many give their blocks back
  var TURN_MS = 8;        // putting units in, per turn
  // and at most this much HTML a turn: the browser styles and lays out what a turn put in before the
  // next, and on two cores that took more than the parse
  var TURN_BYTES = 48 * 1024;
  var ASK_MOST = 24;      // units asked for at once
  // Height of a unit not yet seen, per byte of its HTML, until units seen say better.
  var pxPerByte = 0.18;
  var seenBytes = 0;
  var seenPx = 0;

  var box = document.createElement('div');
  box.className = 'md-windowed';
  // Known as later by the tab switch's watch for a still page: it lies below the first screen.
  box.setAttribute('data-md-later', '');
  anchor.parentNode.insertBefore(box, anchor);
  var headShapes = headBlocks(document.body).map(shapeOf);

  // `line`: the unit's first source line in the text the page shows; `served`: in the text its blocks
  // are asked for by. The two differ while an editing mode has moved lines the server has not seen.
  var units = [];     // { line, served, bytes, digest, el, state: 'empty' | 'asked' | 'shown', height, measured }
  var unitOfBox = new WeakMap();  // el -> its unit
  var headings = [];  // { line, level, text }
  var queue = [];     // units come in: { index, html }
  var turnQueued = false;
  var gone = false;
  var stale = false;  // the tab moved on to a text while an editing mode holds the page: nothing is asked
  var waiting = [];   // { index, resolve }: callers waiting for a unit to be shown
  var settle;
  window.__mdBodyComplete = new Promise(function (resolve) { settle = resolve; });

  function address(kind, extra, value) {
    var query = new URLSearchParams(location.search);
    ['later', 'map', 'blocks', 'text', 'headings', 'head', 'from', 'to', 'first', 'end'].forEach(function (name) { query.delete(name); });
    query.set(kind, value || String(generation));
    Object.keys(extra || {}).forEach(function (name) { query.set(name, String(extra[name])); });
    return location.pathname + '?' + query.toString();
  }

  function editing() { return typeof window.__mdEditingActive === 'function' && !!window.__mdEditingActive(); }

  // The tab holds another text now: the page takes it in as after a change on disk (`refresh`), and
  // starts afresh when it cannot; while an editing mode holds the page it asks for nothing until that
  // mode has the page refreshed. An answer to a question asked by a text the page has left meanwhile
  // is only dropped. Returns the check of the answers to a question asked by generation `asked`;
  // `asked` null: asked of the text the tab holds now, whose answer tells of no text moved on from.
  function checked(asked) {
    return function (response) {
      if (response.status === 409 && asked !== null && String(asked) === String(generation)) movedOn();
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response;
    };
  }

  var movingOn = false;
  function movedOn() {
    if (gone || movingOn) return;
    if (editing()) {
      stale = true;
      return;
    }
    movingOn = true;
    refresh().then(function (done) {
      movingOn = false;
      if (!done && !gone) { gone = true; location.reload(); }
    });
  }

  function placeholderHeight(unit) { return Math.max(1, Math.round(unit.bytes * pxPerByte)); }

  function emptyBox(unit) {
    sizes.unobserve(unit.el);
    unit.el.textContent = '';
    unit.el.className = 'md-unit md-unit-empty';
    unit.el.style.height = (unit.height || placeholderHeight(unit)) + 'px';
    unit.state = 'empty';
  }

  function newUnit(entry) {
    var unit = { line: entry[0], served: entry[0], bytes: entry[1], digest: entry[2], el: document.createElement('div'), state: 'empty', height: 0, measured: false };
    unitOfBox.set(unit.el, unit);
    emptyBox(unit);
    return unit;
  }

  function numberUnits(from) {
    for (var i = from; i < units.length; i++) units[i].el.setAttribute('data-md-unit', String(i));
  }

  // The list of units of generation `of` (null: of the text the tab holds now).
  function fetchList(of) {
    return fetch(address('map', null, of === null ? 'now' : String(of)), { cache: 'no-store' }).then(checked(of))
      .then(function (response) { return response.json(); });
  }

  // The headings of the list of generation `of`, in slices one after the other, each taken in a task
  // of its own: a 50 MB document's 2 MB of headings in one answer held the page a tenth of a second.
  var HEADINGS_SLICE = 8192;
  function fetchHeadings(of, count) {
    var found = [];
    var before = Promise.resolve();
    for (var first = 0; first < count; first += HEADINGS_SLICE) {
      before = before.then(takeSlice.bind(null, first));
    }
    function takeSlice(first) {
      return fetch(address('headings', { first: first, end: first + HEADINGS_SLICE }, String(of)), { cache: 'no-store' })
        .then(checked(of)).then(function (response) { return response.json(); })
        .then(function (slice) {
          slice.forEach(function (entry) { found.push({ line: entry[0], level: entry[1], text: entry[2] }); });
        });
    }
    return before.then(function () { return found; });
  }

  // Runs `run` in a task of its own, after those asked for before it. A message's task, unlike a
  // timer's, is not slowed down while the page is hidden.
  var tasks = new MessageChannel();
  var toRun = [];
  tasks.port1.onmessage = function () { toRun.shift()(); };
  function inTask(run) {
    toRun.push(run);
    tasks.port2.postMessage(null);
  }

  function build(list) {
    headDigest = list.head;
    var fragment = document.createDocumentFragment();
    list.units.forEach(function (entry) {
      var unit = newUnit(entry);
      units.push(unit);
      fragment.appendChild(unit.el);
    });
    numberUnits(0);
    box.appendChild(fragment);
  }

  // ---- where the units stand ----
  // The first unit whose box ends below `y` (window coordinates); units.length when none does.
  function unitBelow(y) {
    var low = 0;
    var high = units.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (units[middle].el.getBoundingClientRect().bottom <= y) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  // The unit that shows `line`: the last whose first line is at or before it; -1 before the first.
  function unitOfLine(line) {
    var low = 0;
    var high = units.length - 1;
    var found = -1;
    while (low <= high) {
      var middle = (low + high) >> 1;
      if (units[middle].line <= line) { found = middle; low = middle + 1; } else high = middle - 1;
    }
    return found;
  }

  // ---- asking for units and putting them in ----
  var epoch = 0;  // of the list: a refresh makes a new one, and answers to the old one are dropped

  // The units showing lines `from` to `to`: [{ index, html }], from records of "<index> <bytes>\n"
  // and then the unit's bytes.
  function fetchUnits(from, to) {
    return fetch(address('blocks', { from: from, to: to }), { cache: 'no-store' }).then(checked(generation))
      .then(function (response) { return response.arrayBuffer(); })
      .then(function (buffer) {
        var bytes = new Uint8Array(buffer);
        var decoder = new TextDecoder();
        var found = [];
        for (var at = 0; at < bytes.length;) {
          var newline = bytes.indexOf(10, at);
          if (newline < 0) break;
          var header = decoder.decode(bytes.subarray(at, newline)).split(' ');
          var length = Number(header[1]);
          found.push({ index: Number(header[0]), html: decoder.decode(bytes.subarray(newline + 1, newline + 1 + length)) });
          at = newline + 1 + length;
        }
        return found;
      });
  }

  function ask(first, last) {
    for (var i = first; i <= last; i++) if (units[i].state === 'empty') units[i].state = 'asked';
    var asked = epoch;
    return fetchUnits(units[first].served, units[last].served).then(function (found) {
      if (asked !== epoch) return;
      found.forEach(function (unit) {
        if (units[unit.index] && units[unit.index].state !== 'shown') queue.push(unit);
      });
      queueTurn();
    }).catch(function () {
      if (asked !== epoch) return;
      for (var j = first; j <= last; j++) if (units[j].state === 'asked') units[j].state = 'empty';
      // Whoever waits on a unit that could not be had is told so rather than kept waiting.
      waiting = waiting.filter(function (wait) {
        if (wait.index < first || wait.index > last) return true;
        wait.resolve(null);
        return false;
      });
    });
  }

  // At most one turn is queued at a time.
  function queueTurn() {
    if (turnQueued || !queue.length) return;
    turnQueued = true;
    inTask(takeTurn);
  }

  function show(index, html) {
    var unit = units[index];
    unit.height = 0;
    unit.el.className = 'md-unit';
    unit.el.style.height = '';
    unit.el.innerHTML = html;
    unit.state = 'shown';
    unit.measured = false;
    sizes.observe(unit.el);
    shiftBlocks(unit.el, unit.line - unit.served);
    return unit;
  }

  // Heights are learnt as the browser lays the units out, never asked for in a turn: a layout forced
  // there made one long task of the turn's parse and the layout of all it put in. The units not seen
  // yet are estimated by what those seen measured.
  var sizes = new ResizeObserver(function (entries) {
    entries.forEach(function (entry) {
      var unit = unitOfBox.get(entry.target);
      if (!unit || unit.state !== 'shown') return;
      unit.height = entry.borderBoxSize[0].blockSize;
      if (unit.measured) return;
      unit.measured = true;
      seenBytes += unit.bytes;
      seenPx += unit.height;
    });
    if (seenBytes) pxPerByte = seenPx / seenBytes;
    if (pinnedToEnd) window.scrollTo(0, document.documentElement.scrollHeight);
  });

  // A unit come in after the reader has moved far on is not put in: it would only be given back.
  function stillWanted(index) {
    if (waiting.some(function (wait) { return wait.index === index; })) return true;
    var screen = window.innerHeight;
    return index >= unitBelow(-KEEP_SCREENS * screen) && index <= unitBelow(screen * (1 + KEEP_SCREENS));
  }

  // The unit to put in next: in the order asked, but at the end of the document the last units are
  // the ones seen, so they come in first.
  function nextInQueue() {
    if (!pinnedToEnd) return queue.shift();
    var last = 0;
    for (var i = 1; i < queue.length; i++) if (queue[i].index > queue[last].index) last = i;
    return queue.splice(last, 1)[0];
  }

  function takeTurn() {
    turnQueued = false;
    var start = performance.now();
    var added = [];

    var bytes = 0;
    while (queue.length && (!added.length || (performance.now() - start < TURN_MS && bytes < TURN_BYTES))) {
      var next = nextInQueue();
      if (units[next.index].state === 'shown') continue;
      if (stillWanted(next.index)) {
        added.push(show(next.index, next.html));
        bytes += next.html.length;
      } else {
        units[next.index].state = 'empty';
      }
    }
    // At the end the window follows the units in before anything reads the page taller: a scroll
    // event seen first would let the end go.
    if (pinnedToEnd && added.length) window.scrollTo(0, document.documentElement.scrollHeight);
    if (added.length) {
      var event = new CustomEvent('md-content-updated', { detail: 'blocks' });
      event.blocks = added.map(function (unit) { return unit.el; });
      event.appended = true;
      event.windowed = true;
      window.dispatchEvent(event);
    }
    waiting = waiting.filter(function (wait) {
      if (units[wait.index].state !== 'shown') return true;
      wait.resolve(units[wait.index].el);
      return false;
    });
    // The browser lays out what a turn put in before the next turn: the two in one task were long.
    if (queue.length) requestAnimationFrame(queueTurn);
    else schedule();
  }

  // Editing holds the blocks where they are; so does a selection in them, and a print of the page.
  var printing = false;
  function holding(unit) {
    if (printing) return true;
    if (typeof window.__mdEditingActive === 'function' && window.__mdEditingActive()) return true;
    var selection = document.getSelection();
    return !!(selection && selection.rangeCount && !selection.isCollapsed && unit.el.contains(selection.anchorNode));
  }

  // Asks for the empty units from `first` to `last`, ASK_MOST at a time; those at the end first when
  // the window stands at the end.
  function askEmpty(first, last) {
    var runs = [];
    for (var i = first; i <= last; i++) {
      if (units[i].state !== 'empty') continue;
      var end = i;
      while (end + 1 <= last && end + 1 - i < ASK_MOST && units[end + 1].state === 'empty') end++;
      runs.push([i, end]);
      i = end;
    }
    if (pinnedToEnd) runs.reverse();
    runs.forEach(function (run) { ask(run[0], run[1]); });
  }

  // Shows the units near the window and gives back those far from it. While the window flies past
  // (End, a drag of the scroll bar) nothing is asked for on the way.
  var lastY = 0;
  function update() {
    if (!units.length || gone || stale) return;
    var screen = window.innerHeight;
    // A window come to the end (End, the scroll bar taken down) flies no further.
    var flying = Math.abs(window.scrollY - lastY) > 2 * screen && !pinnedToEnd;
    lastY = window.scrollY;
    if (flying) {
      setTimeout(schedule, 30);
      return;
    }
    var first = unitBelow(-NEAR_SCREENS * screen);
    var last = Math.min(units.length - 1, unitBelow(screen * (1 + NEAR_SCREENS)));
    askEmpty(first, last);
    var keepFirst = unitBelow(-KEEP_SCREENS * screen);
    var keepLast = unitBelow(screen * (1 + KEEP_SCREENS));
    units.forEach(function (unit, index) {
      if (unit.state === 'shown' && (index < keepFirst || index > keepLast) && !holding(unit)) {
        emptyBox(unit);
      }
    });
  }

  // A reader who came to the end (End, the scroll bar) stays there as the last units take their
  // height; a move of their own lets go.
  var pinnedToEnd = false;
  ['keydown', 'wheel', 'mousedown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, function () { pinnedToEnd = false; }, { capture: true, passive: true });
  });
  window.addEventListener('scroll', function () {
    var root = document.documentElement;
    pinnedToEnd = window.scrollY > 0 && window.scrollY + window.innerHeight >= root.scrollHeight - 2;
  }, { passive: true });

  var frame = 0;
  function schedule() {
    if (frame) return;
    frame = requestAnimationFrame(function () { frame = 0; update(); });
  }
  window.addEventListener('scroll', schedule, { passive: true });
  window.addEventListener('resize', schedule);

  // The unit shown, with its blocks: at once when it is, else once it has come in.
  function showUnit(index) {
    var unit = units[index];
    if (!unit) return Promise.resolve(null);
    if (unit.state === 'shown') return Promise.resolve(unit.el);
    var promise = new Promise(function (resolve) { waiting.push({ index: index, resolve: resolve }); });
    if (unit.state === 'empty') ask(index, Math.min(units.length - 1, index + 2));
    return promise;
  }

  // The first line of the first unit that starts after `line`: where a block at `line` ends at the
  // latest, whether or not the page holds that unit. Infinity when no unit does.
  function lineAfter(line) {
    var index = unitOfLine(line) + 1;
    while (index < units.length && units[index].line <= line) index++;
    return index < units.length ? units[index].line : Infinity;
  }

  // An editing mode changed the lines after `after` by `by`: the units from there move with them. Their
  // shown blocks are the caller's to renumber; units asked for later are renumbered as they come in.
  function moveLines(after, by) {
    units.forEach(function (unit) { if (unit.line > after) unit.line += by; });
  }

  // The block that shows `line`, brought into the page: null when the page has none for it. A line's
  // block is found by `__mdBlockForLine`, of the smooth-scrolling script that every page carrying
  // this one carries after it: it is there long before a line is asked for.
  function reveal(line) {
    return window.__mdBodyComplete.then(function () {
      var index = unitOfLine(line);
      if (index < 0) return window.__mdBlockForLine(line);
      return showUnit(index).then(function (el) { return el && (window.__mdBlockForLine(line, el) || el); });
    });
  }

  // The line of the last block of `blocks` whose top is at or above `y`; `fallback` for none.
  function lineAbove(blocks, y, fallback) {
    var found = fallback;
    Array.prototype.some.call(blocks, function (el) {
      if (el.getBoundingClientRect().top > y) return true;
      found = Number(el.getAttribute('data-md-line'));
      return false;
    });
    return found;
  }

  // The source line read at `y` (window coordinates); null above the document's first block.
  function lineAt(y) {
    var index = units.length ? unitBelow(y) : 0;
    if (index >= units.length && units.length) return units[units.length - 1].line;
    if (!units.length || (index === 0 && units[0].el.getBoundingClientRect().top > y)) {
      var first = Array.prototype.filter.call(document.querySelectorAll('[data-md-line]'), function (el) {
        return !box.contains(el);
      });
      return lineAbove(first, y, null);
    }
    if (units[index].el.getBoundingClientRect().top > y) index--;
    var unit = units[index];
    if (unit.state !== 'shown') return unit.line;
    return lineAbove(unit.el.querySelectorAll('[data-md-line]'), y, unit.line);
  }

  // The text of every unit, as find reads a page: asked for once, in slices of about TEXT_SLICE_BYTES
  // of the units' HTML, one after the other. Read in one answer, the text of a 50 MB document held
  // the page a quarter of a second.
  var TEXT_SLICE_BYTES = 2 * 1024 * 1024;
  var texts = null;
  function unitTexts() {
    if (!texts) {
      var of = String(generation);
      var found = [];
      texts = textSlices().reduce(function (before, slice) {
        return before.then(function () {
          return fetch(address('text', { first: slice[0], end: slice[1] }, of), { cache: 'no-store' }).then(checked(of))
            .then(function (response) { return response.text(); })
            .then(function (part) { Array.prototype.push.apply(found, part.split('\u0000')); });
        });
      }, Promise.resolve()).then(function () { return found; })
        .catch(function (error) { texts = null; throw error; });
    }
    return texts;
  }

  // [first, end) unit indexes of each slice.
  function textSlices() {
    var slices = [];
    var bytes = 0;
    for (var first = 0, i = 0; i < units.length; i++) {
      bytes += units[i].bytes;
      if (bytes < TEXT_SLICE_BYTES && i + 1 < units.length) continue;
      slices.push([first, i + 1]);
      first = i + 1;
      bytes = 0;
    }
    return slices;
  }

  // ---- a change on disk: only the units that changed change ----
  function shiftBlocks(root, by) {
    if (!by) return;
    Array.prototype.forEach.call(root.querySelectorAll('[data-md-line]'), function (el) {
      el.setAttribute('data-md-line', String(Number(el.getAttribute('data-md-line')) + by));
    });
  }

  // The unit's blocks numbered from its new first line, which the server's text now has too.
  function renumber(unit, line) {
    var by = line - unit.line;
    unit.line = line;
    unit.served = line;
    if (unit.state === 'shown') shiftBlocks(unit.el, by);
  }

  // The list of the text the tab holds now: the units alike before and after the change keep their
  // blocks (renumbered), the changed ones come in their place in one turn when the reader sees them,
  // so the page never shows a blank where text stood; so do the first screen's blocks (`patchHead`).
  // Resolves false when the list could not be had, or the first screen changed while an editing mode
  // holds the page or under blocks the page changed itself: the page then starts afresh (an editing
  // mode, once left). Refreshes run one after another, each on the units as the one before left them.
  // An editing mode that moved the page's lines itself gives `expect`, the stamp of the file it saved
  // last, and `still`, whether the page still shows that text: the refresh resolves null, changing
  // nothing, when the tab's text is another render or the page changed meanwhile.
  var refreshing = Promise.resolve();
  function refresh(options) {
    var run = refreshing.then(function () { return refreshOnce(options || {}); });
    refreshing = run;
    return run;
  }

  // The list of the text the tab holds now, with its headings and, when its first screen changed, that
  // first screen; null when it could not be had. The headings and the first screen are asked for by
  // the list's generation: when the tab moved on meanwhile, the list is asked for again.
  var LIST_TRIES = 3;
  function listNow(tries) {
    return fetchList(null).then(function (list) {
      var head = list.head === headDigest ? Promise.resolve(null) : fetchHead(list.generation);
      return Promise.all([fetchHeadings(list.generation, list.headings), head]).then(function (answers) {
        list.headings = answers[0];
        list.headHtml = answers[1];
        return list;
      }, function () { return tries > 1 ? listNow(tries - 1) : null; });
    }).catch(function () { return null; });
  }

  function refreshOnce(options) {
    var expect = options.expect;
    return window.__mdBodyComplete.then(function (listed) {
      return listed ? listNow(LIST_TRIES) : null;
    }).then(function (list) {
      if (list && expect && (list.mtime !== expect.mtime || list.size !== expect.size)) return null;
      if (!list || (list.headHtml !== null && editing())) return false;
      var same = function (unit, entry) { return unit.digest === entry[2] && unit.bytes === entry[1]; };
      var first = 0;
      while (first < units.length && first < list.units.length && same(units[first], list.units[first])) first++;
      var oldEnd = units.length;
      var newEnd = list.units.length;
      while (oldEnd > first && newEnd > first && same(units[oldEnd - 1], list.units[newEnd - 1])) { oldEnd--; newEnd--; }
      // The changed units that stand where the reader sees are asked for before anything changes.
      // A unit's bounds follow from its content, and its size and digest stay as its lines move, so
      // only the units about a change are new: those shown come in again from the lines they
      // showed, moved by the lines added.
      var shown = units.slice(first, oldEnd).filter(function (unit) { return unit.state !== 'empty'; });
      var lastOld = units[units.length - 1];
      var lastNew = list.units[list.units.length - 1];
      var moved = oldEnd < units.length ? list.units[newEnd][0] - units[oldEnd].line : lastNew[0] - lastOld.line;
      var before = generation;
      generation = list.generation;
      epoch++;
      var fetched = Promise.resolve([]);
      if (shown.length && newEnd > first) {
        var next = units[units.indexOf(shown[shown.length - 1]) + 1];
        var to = (next ? next.line : lastOld.line) + Math.max(0, moved);
        fetched = fetchUnits(Math.max(shown[0].line, list.units[first][0]), Math.min(to, list.units[newEnd - 1][0]));
      }
      var place = readingPlace();
      return fetched.then(function (found) {
        if (options.still && !options.still()) {
          // The units stay as they were: those asked for meanwhile are asked for again.
          generation = before;
          epoch++;
          units.forEach(function (unit) { if (unit.state === 'asked') unit.state = 'empty'; });
          schedule();
          return null;
        }
        if (list.headHtml !== null && !patchHead(list.headHtml)) return false;
        headDigest = list.head;
        remap(list, first, oldEnd, newEnd, found);
        keepPlace(place, list.units[first] ? list.units[first][0] : Infinity, moved);
        return true;
      });
    }).catch(function () { return false; });
  }

  // After a save of the page's own: the server renders the saved text unless it has (its own saves of
  // a large file wait for that), and the page takes the blocks that changed. A refresh that could not
  // be made starts the page afresh, unless an editing mode holds it.
  function refreshSaved() {
    return fetch('/_edit/prepare-render', { method: 'POST' }).catch(function () {}).then(function () { return refresh(); })
      .then(function (done) {
        if (!done && !editing() && !gone) { gone = true; location.reload(); }
        return done;
      });
  }

  // The first block in the window and where it stands.
  function readingPlace() {
    var blocks = headBlocks(document.body).concat(Array.prototype.slice.call(box.querySelectorAll('.md-unit:not(.md-unit-empty) [data-md-line]')));
    for (var i = 0; i < blocks.length; i++) {
      var top = blocks[i].getBoundingClientRect().top;
      if (top >= 0) return { el: blocks[i], line: Number(blocks[i].getAttribute('data-md-line')), top: top };
    }
    return null;
  }

  // ---- a change in the first screen: only the blocks that changed change ----
  // The first screen's top-level blocks: the body's, or its first piece's, before the units.
  function headBlocks(root) {
    var found = [];
    for (var node = root.firstElementChild; node && node !== box; node = node.nextElementSibling) {
      if (node.hasAttribute('data-md-line')) found.push(node);
      else if (node.classList.contains('md-chunk')) {
        for (var child = node.firstElementChild; child; child = child.nextElementSibling) {
          if (child.hasAttribute('data-md-line')) found.push(child);
        }
      }
    }
    return found;
  }

  // A block as served, its line numbers left out. The page's blocks are compared by the shapes they
  // were served with (`headShapes`), taken before anything decorated them.
  function shapeOf(el) { return el.outerHTML.replace(/ data-md-line="\d+"/g, ''); }

  function fetchHead(of) {
    return fetch(address('head', null, String(of)), { cache: 'no-store' }).then(checked(of))
      .then(function (response) { return response.text(); });
  }

  // The first screen of the text the tab holds now: the blocks alike at its start and its end stay
  // (renumbered), those between are replaced. False, changing nothing, when the page's blocks are not
  // those it was served with.
  function patchHead(html) {
    var fresh = headBlocks(new DOMParser().parseFromString(html, 'text/html').body);
    var shapes = fresh.map(shapeOf);
    var old = headBlocks(document.body);
    if (!old.length || old.length !== headShapes.length) return false;
    var first = 0;
    while (first < old.length && first < fresh.length && headShapes[first] === shapes[first]) first++;
    var oldEnd = old.length;
    var newEnd = fresh.length;
    while (oldEnd > first && newEnd > first && headShapes[oldEnd - 1] === shapes[newEnd - 1]) { oldEnd--; newEnd--; }
    for (var i = 0; i < old.length; i++) {
      var now = i < first ? fresh[i] : i >= oldEnd ? fresh[i + newEnd - oldEnd] : null;
      if (!now) continue;
      var by = Number(now.getAttribute('data-md-line')) - Number(old[i].getAttribute('data-md-line'));
      old[i].setAttribute('data-md-line', now.getAttribute('data-md-line'));
      shiftBlocks(old[i], by);
    }
    // The new blocks stand where the first replaced one stood, else before the first kept one after
    // them, else after the last kept one before them.
    var before = oldEnd > first ? old[first] : oldEnd < old.length ? old[oldEnd] : null;
    var after = before ? null : old[first - 1];
    var added = fresh.slice(first, newEnd).map(function (block) {
      var node = document.adoptNode(block);
      if (before) before.parentNode.insertBefore(node, before);
      else after = after.parentNode.insertBefore(node, after.nextSibling);
      return node;
    });
    var removed = old.slice(first, oldEnd);
    removed.forEach(function (block) { block.parentNode.removeChild(block); });
    headShapes = shapes;
    var event = new CustomEvent('md-content-updated', { detail: 'blocks' });
    event.blocks = added;
    event.removed = removed;
    window.dispatchEvent(event);
    return true;
  }

  // The block read before a refresh stands where it stood, when it was replaced: lines from the
  // changed part on moved by `moved`.
  function keepPlace(place, changedFrom, moved) {
    if (!place || place.el.isConnected) return;  // kept: the browser keeps it in place itself
    var line = place.line >= changedFrom ? place.line + moved : place.line;
    var block = window.__mdBlockForLine(line);
    if (block) window.scrollBy(0, block.getBoundingClientRect().top - place.top);
  }

  function remap(list, first, oldEnd, newEnd, found) {
    texts = null;
    stale = false;
    queue = [];
    var shift = newEnd - oldEnd;
    for (var i = 0; i < units.length; i++) {
      if (i < first) renumber(units[i], list.units[i][0]);
      else if (i >= oldEnd) renumber(units[i], list.units[i + shift][0]);
      if (units[i].state === 'asked') units[i].state = 'empty';  // its answer is dropped
    }
    var after = oldEnd < units.length ? units[oldEnd].el : null;
    units.slice(first, oldEnd).forEach(function (unit) { box.removeChild(unit.el); });
    var middle = list.units.slice(first, newEnd).map(newUnit);
    middle.forEach(function (unit) { box.insertBefore(unit.el, after); });
    units = units.slice(0, first).concat(middle, units.slice(oldEnd));
    numberUnits(first);
    // Whoever waits for a unit waits for the one that stands where it stood.
    waiting.forEach(function (wait) {
      if (wait.index >= oldEnd) wait.index += shift;
      else if (wait.index >= first) wait.index = Math.max(0, Math.min(wait.index, newEnd - 1));
    });
    var added = [];
    found.forEach(function (unit) {
      if (unit.index >= first && unit.index < newEnd) added.push(show(unit.index, unit.html).el);
    });
    headings = list.headings;
    var event = new CustomEvent('md-content-updated', { detail: 'blocks' });
    event.blocks = added;
    event.appended = true;
    event.windowed = true;
    event.remapped = true;
    window.dispatchEvent(event);
    update();
    // The answers asked for before the refresh were dropped: the units waited for are asked again.
    waiting.forEach(function (wait) {
      if (units[wait.index] && units[wait.index].state === 'empty') ask(wait.index, wait.index);
    });
  }

  // Paper takes the whole body: every unit is asked for and put in, and none is given back until the
  // print has ended (`letGo`). Resolves once each unit is in, or could not be had.
  function holdAll() {
    printing = true;
    return window.__mdBodyComplete.then(function () {
      var arrived = [];
      units.forEach(function (unit, index) {
        if (unit.state !== 'shown') arrived.push(new Promise(function (resolve) { waiting.push({ index: index, resolve: resolve }); }));
      });
      askEmpty(0, units.length - 1);
      return Promise.all(arrived);
    });
  }

  function letGo() {
    printing = false;
    schedule();
  }

  window.__mdWindowed = {
    holdAll: holdAll,
    letGo: letGo,
    refresh: refresh,
    refreshSaved: refreshSaved,
    box: box,
    headings: function () { return headings; },
    unitCount: function () { return units.length; },
    firstLine: function () { return units.length ? units[0].line : Infinity; },
    unitElement: function (index) { return units[index] ? units[index].el : null; },
    isShown: function (index) { return !!units[index] && units[index].state === 'shown'; },
    unitOf: function (el) {
      var holder = el && el.closest ? el.closest('[data-md-unit]') : null;
      return holder && box.contains(holder) ? Number(holder.getAttribute('data-md-unit')) : -1;
    },
    unitBelow: unitBelow,
    unitAt: unitOfLine,
    lineAfter: lineAfter,
    moveLines: moveLines,
    showUnit: showUnit,
    reveal: reveal,
    lineAt: lineAt,
    unitTexts: unitTexts
  };

  fetchList(generation)
    .then(function (list) {
      build(list);
      // Where the units stand is read in the next frame, not in the task that made them: the two
      // together were one long task.
      schedule();
      return fetchHeadings(generation, list.headings);
    }).then(function (found) {
      headings = found;
      // Those waiting for the list run in a task of their own, not in the one that took the last line.
      return new Promise(function (resolve) { inTask(resolve); });
    }).then(function () {
      settle(true);
      // Find reaches the end of the document at once: the text is there before it is asked for.
      (window.requestIdleCallback || setTimeout)(function () { unitTexts().catch(function () { /* asked again on need */ }); });
    }).catch(function () {
      settle(false);
      if (!gone && window.__mdToast && window.__t) window.__mdToast(window.__t('common.networkError'), 'error');
    });

  window.addEventListener('pagehide', function () { gone = true; });
})();
