// In-place editing of the rendered page (F2). A click on a block opens its source lines, in the
// split editor's component, where the block stood; the other blocks stay rendered. Leaving the block
// renders its lines in place (a line-range render through the reading refresh) and saves the
// document; typing saves a second after the last key. A change of the file from outside is merged
// when it touches no line being edited, and announced either way.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic || window !== window.top) return;

  var SAVE_DELAY = 1000;          // ms after the last key before the text is saved
  var QUIET_AFTER_LEAVE = 1500;   // ms in which the page ignores the echo of the last save
  var CLICK_SLOP = 4;             // px a click may move and still open a block

  // The split editor of the same bundle: its scripts and its readers, and the page's editing hooks,
  // which serve this mode through `kit.inPlace` while it is open.
  var kit = window.__mdEditorKit;
  if (!kit || !window.__mdBlocks || !window.__mdShowLines) return;

  var session = null;
  var entering = null;

  function t(key, values) { return ui.t(key, values); }

  // ---- styles of the mode ----
  var STYLE = [
    'html.__md_live_on body > [data-md-line], html.__md_live_on .md-chunk > [data-md-line],',
    'html.__md_live_on .md-unit > [data-md-line] { cursor: text; }',
    'html.__md_live_on body > [data-md-line]:hover, html.__md_live_on .md-chunk > [data-md-line]:hover,',
    'html.__md_live_on .md-unit > [data-md-line]:hover {',
    '  outline: 1px dashed var(--md-muted, #999); outline-offset: 4px; border-radius: 2px; }',
    '.__md_le_hidden { display: none !important; }',
    '.__md_le_block { margin: 0.6em -9px; border: 1px solid var(--md-link, #2563eb); border-radius: 6px;',
    '  background: var(--md-code-bg, rgba(127,127,127,.08)); font-family: Consolas, "Courier New", monospace;',
    '  font-size: 0.92em; line-height: 1.6; }',
    '.__md_le_block .md-editor-area, .__md_le_block .cm-editor { height: auto !important; }',
    '.__md_le_block .cm-content { padding: 6px 0 !important; }',
    '.__md_le_block .cm-gutters { display: none !important; }',
    '.__md_le_table { padding: 6px; overflow-x: auto; font-family: inherit; }',
    '.__md_le_table table { margin: 0; }',
    '.__md_le_table th:focus, .__md_le_table td:focus { outline: 2px solid var(--md-link, #2563eb); outline-offset: -2px; }'
  ].join('\n');

  // ---- the document's blocks (the reading refresh knows them) ----
  var blocks = window.__mdBlocks;
  var lineOf = blocks.lineOf;

  // ---- the text ----
  function stripCr(line) { return line.charAt(line.length - 1) === '\r' ? line.slice(0, -1) : line; }

  function blockRange(s, el) {
    var range = blocks.range(el, s.lines);
    return { start: range.start, count: range.end - range.start + 1 };
  }

  function rangeLines(s, range) { return s.lines.slice(range.start - 1, range.start - 1 + range.count); }

  // The whole text: the lines the page shows with the open block's text in its place.
  function currentText(s) {
    var b = s.block;
    if (!b) return s.lines.join('\n');
    return s.lines.slice(0, b.start - 1).concat(blockLines(s, b), s.lines.slice(b.start - 1 + b.count)).join('\n');
  }

  // The open block's text as document lines (a CRLF line keeps its carriage return), each line with
  // the end it had in the file as the split editor keeps them; a new block's framed by blank lines.
  // Inside the document the block's last line ends where the block does: a line feed stands for that
  // end while the ends are restored, and goes again. The document's last line has none.
  function blockLines(s, b) {
    var typed = b.editor.getValue();
    if (b.frame) return b.frame(typed.split('\n'));
    var end = b.start - 1 + b.count < s.lines.length ? '\n' : '';
    var text = window.__mdLineEnds.restore(b.raw.join('\n') + end, typed + end);
    return (end ? text.slice(0, -1) : text).split('\n');
  }

  // ---- saving ----
  // Saves run one after another; each sends the text as it is when it starts.
  function save(s, options) {
    clearTimeout(s.saveTimer);
    s.saveTimer = 0;
    s.saving = s.saving.then(function () { return saveOnce(s, options); });
    return s.saving;
  }

  function saveOnce(s, options) {
    if (s.cancelled) return false;
    if (s.switched) return failed(s, t('liveEdit.saveCancelledDocSwitch'));
    // A file changed on disk under the writer's lines is not written over before they have chosen.
    if (s.theirs !== null) {
      askAboutOutside(s, s.theirs);
      s.failure = null;
      return false;
    }
    var text = currentText(s);
    // A final save of a text already written by a timed one still goes out: it records the version.
    if (text === s.disk && !options.manual && !(options.final && s.unversioned)) return true;
    // The file is looked at just before it is written: a change the page has not heard of yet is
    // taken in, or asked about, first.
    return outsideText(s).then(function (theirs) {
      if (theirs === null) return write(s, text, options);
      return takeOutsideChange(s, theirs).then(function () { return saveOnce(s, options); });
    });
  }

  function write(s, text, options) {
    return kit.postSave(text, s.path, options).then(function (answer) {
      if (answer.ok) {
        s.disk = text;
        s.diskStamp = answer.mtime != null && answer.size != null ? { mtime: answer.mtime, size: answer.size } : null;
        s.unversioned = !(options.manual || options.final);
        s.failure = null;
        s.gone = false;
        if (options.manual) ui.toast(t('liveEdit.saved'), 'success', 1500);
        return true;
      }
      return failed(s, answer.switched ? t('liveEdit.saveCancelledDocSwitch') : ui.errorText(answer.error));
    }, function (error) {
      return failed(s, String((error && error.message) || error));
    });
  }

  // The mode stays open while its last save failed: the door asks before anything leaves it.
  function failed(s, why) {
    s.failure = why;
    ui.toast(t('editMode.saveFailed', { msg: why }), 'error');
    return false;
  }

  function saveSoon(s) {
    clearTimeout(s.saveTimer);
    s.saveTimer = setTimeout(function () { save(s, {}); }, SAVE_DELAY);
  }

  // ---- showing the text: the reading refresh patches the blocks whose lines changed ----
  function show(s) {
    s.rendering = window.__mdShowLines(s.lines).catch(function () { return false; });
    return s.rendering;
  }

  // ---- the open block ----
  // Where the caret should go: the rendered text of the block before the clicked point.
  function renderedBefore(el, x, y) {
    var caret = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
    if (!caret || !el.contains(caret.startContainer)) return null;
    var range = document.createRange();
    range.setStart(el, 0);
    range.setEnd(caret.startContainer, caret.startOffset);
    return range.toString();
  }

  // The source offset behind a rendered prefix: its characters are found in order, markup skipped.
  function sourceOffset(source, rendered) {
    if (rendered === null) return source.length;
    var at = 0;
    for (var i = 0; i < rendered.length; i++) {
      var ch = rendered.charAt(i);
      if (/\s/.test(ch)) continue;
      var found = source.indexOf(ch, at);
      if (found < 0) break;
      at = found + 1;
    }
    return at;
  }

  function lineOffset(text, line) {
    var at = 0;
    for (var i = 1; i < line; i++) {
      var next = text.indexOf('\n', at);
      if (next < 0) return text.length;
      at = next + 1;
    }
    return at;
  }

  // The session's one source editor, made when the session opens and moved into the block's place
  // with the block's text: building the component with its extensions costs more than a click may.
  function makeSourceEditor(s) {
    var box = ui.el('div', '__md_le_editor');
    return { box: box, editor: window.QueltoEditor.create(box, {
      content: '',
      snippets: s.snippets,
      theme: kit.theme(),
      i18n: t,
      onSave: function () { return save(s, { manual: true }); },
      onChange: function () { saveSoon(s); }
    }) };
  }

  function sourceEditor(s, host, text) {
    host.appendChild(s.source.box);
    if (s.pressed.text !== text) s.source.editor.load(text);
    s.pressed = NOT_PRESSED;
    return s.source.editor;
  }

  // The block's editor goes: the source editor waits for the next block, a table grid ends.
  function dropEditor(s, b) {
    if (b.editor === s.source.editor) b.host.removeChild(s.source.box);
    else b.editor.destroy();
  }

  // Opens the block's lines in place. `caret` is a source offset inside the block, or a function of
  // the block's text giving one; `cell` the row and column a table grid starts in. With `gap`
  // ({ start, count, after, frame }) an empty editor opens before el (after it with `after`) for new
  // lines that take the place of the gap's `count` lines from gap.start.
  function openBlock(s, el, caret, cell, gap) {
    var range = gap ? { start: gap.start, count: gap.count } : blockRange(s, el);
    var raw = gap ? [] : rangeLines(s, range);
    var text = raw.map(stripCr).join('\n');
    var host = ui.el('div', '__md_le_block');
    host.addEventListener('paste', kit.notePaste);
    var b = { el: el, host: host, start: range.start, count: range.count, original: text, after: !!(gap && gap.after),
      raw: raw, editor: null, frame: gap ? gap.frame : null };
    placeHost(b, el);
    if (!gap) el.classList.add('__md_le_hidden');
    var table = window.__mdLiveTableEditor;
    if (!gap && el.tagName === 'TABLE' && typeof table === 'function') {
      b.editor = table(host, text, { onChange: function () { saveSoon(s); }, cell: cell });
    }
    if (!b.editor) {
      b.editor = sourceEditor(s, host, text);
      var offset = typeof caret === 'function' ? caret(text) : caret;
      b.editor.setSelectionRange(Math.min(Math.max(0, offset || 0), text.length));
    }
    b.editor.focus();
    b.dropLayer = ui.pushLayer(function () { closeBlock(s); });
    s.block = b;
    announce('block-open');
    return b;
  }

  // Closes the open block: its text goes into the document, is rendered in place and saved.
  function closeBlock(s) {
    var b = s.block;
    if (!b) return s.rendering;
    var edited = b.editor.getValue();
    var lines = blockLines(s, b);
    s.block = null;
    b.dropLayer();
    dropEditor(s, b);
    announce('block-close');
    if (edited === b.original) {
      finishBlock(b);
      return s.rendering;
    }
    Array.prototype.splice.apply(s.lines, [b.start - 1, b.count].concat(lines));
    return show(s).then(function (done) {
      finishBlock(b);
      // The save, whose text a long document takes this thread many milliseconds to send, waits
      // until the page has drawn the block and is idle (a quarter of a second at most).
      requestIdleCallback(function () { save(s, { final: true }); }, { timeout: 250 });
      if (!done) ui.toast(t('liveEdit.renderFailed', { msg: '' }), 'error');
      return done;
    });
  }

  // The open block's editor stands before its block, or after it for new lines at the end.
  function placeHost(b, el) {
    el.parentNode.insertBefore(b.host, b.after ? el.nextSibling : el);
  }

  // The editor's place goes; the block shows again unless the render replaced it.
  function finishBlock(b) {
    if (b.host.parentNode) b.host.parentNode.removeChild(b.host);
    b.el.classList.remove('__md_le_hidden');
  }

  // Opens the block at a source line (its block when the line is inside one), the caret at that line;
  // on a windowed page once its unit has come in.
  function openAtLine(s, line) {
    var el = blocks.at(line);
    if (!el && window.__mdWindowed) {
      window.__mdWindowed.reveal(line).then(function () {
        if (s === session && !s.block && blocks.at(line)) openAtLine(s, line);
      });
      return null;
    }
    if (!el) return null;
    var start = lineOf(el);
    var b = openBlock(s, el, function (text) { return lineOffset(text, line - start + 1); },
      { row: Math.max(0, line - start - 1), col: 0 });
    b.host.scrollIntoView({ block: 'center' });
    return b;
  }

  // The row and column of a clicked table cell (the header row is row 0).
  function cellOf(el, target) {
    var cell = target.closest && target.closest('td, th');
    if (!cell || !el.contains(cell)) return null;
    return { row: cell.parentNode.rowIndex, col: cell.cellIndex };
  }

  // What a click opens is made ready when the button goes down, as the browser places its caret
  // there too: the click that follows (a few pixels away at most) only has the editor shown. Only
  // while no block is open, since the one source editor is then free.
  var NOT_PRESSED = { el: null, before: null, text: null };

  function pressBlock(s, target, x, y) {
    s.pressed = NOT_PRESSED;
    var el = s.block ? null : blocks.of(target);
    if (!el || el.classList.contains('__md_le_hidden') || el.tagName === 'TABLE') return;
    var text = rangeLines(s, blockRange(s, el)).map(stripCr).join('\n');
    s.source.editor.load(text);
    s.pressed = { el: el, before: renderedBefore(el, x, y), text: text };
  }

  // A click on a block: the open one closes first, then the clicked one opens at the clicked point.
  // The render of the closed block may replace the clicked one; it is then found again by its line.
  function clickBlock(s, el, target, x, y) {
    var before = s.pressed.el === el ? s.pressed.before : renderedBefore(el, x, y);
    var caret = function (text) { return sourceOffset(text, before); };
    var cell = cellOf(el, target);
    var closing = s.block;
    if (!closing) {
      openBlock(s, el, caret, cell);
      return;
    }
    var line = lineOf(el);
    var linesBefore = s.lines.length;
    closeBlock(s).then(function () {
      if (s !== session || s.block) return;
      var shift = line > closing.start ? s.lines.length - linesBefore : 0;
      var block = el.isConnected ? el : blocks.at(line + shift);
      if (block) openBlock(s, block, caret, cell);
    });
  }

  // A new block before `next`, or after the last block when next is null. Its lines go in after the
  // blank lines that end the block before, framed by a blank line before them (unless they start the
  // document) and after them (unless one follows already or they end it), so they never join a
  // neighbour; they take the document's line end. A document whose last line has no line end gets
  // one there, and ends without one after the new lines as before.
  function openGap(s, next) {
    var lines = s.lines;
    var anchor = next || blocks.at(lines.length);
    if (!anchor) return null;
    var at = next ? lineOf(next) - 1 : lines.length;
    while (at > 0 && !lines[at - 1].trim()) at--;
    var atEnd = at === lines.length;
    var end = /\r$/.test(lines[next ? lineOf(next) - 1 : atEnd ? 0 : at - 1]) ? '\r' : '';
    var kept = atEnd ? [lines[at - 1]] : [];
    var lead = at > 0 ? [''] : [];
    var tail = atEnd || !lines[at].trim() ? [] : [''];
    return openBlock(s, anchor, 0, null, {
      start: atEnd ? at : at + 1, count: kept.length, after: !next,
      frame: function (typed) {
        if (!typed.join('')) return kept;
        var framed = kept.map(stripCr).concat(lead, typed, tail).map(function (line) { return line + end; });
        if (atEnd) framed[framed.length - 1] = typed[typed.length - 1];
        return framed;
      }
    });
  }

  // The block a new block's editor stands by, found again after a render replaced it: the first
  // block after the gap, or the last block for new lines at the end.
  function gapAnchor(s, b) {
    if (b.after) return blocks.at(s.lines.length);
    for (var line = b.start; line <= s.lines.length; line++) {
      var el = blocks.at(line);
      if (el && lineOf(el) >= b.start) return el;
    }
    return null;
  }

  // ---- changes from outside while editing ----
  // The changed stretch between two line lists: [start, endA) of a replaced by [start, endB) of b.
  function hunk(a, b) {
    var p = 0;
    while (p < a.length && p < b.length && a[p] === b[p]) p++;
    if (p === a.length && p === b.length) return null;
    var q = 0;
    while (q < a.length - p && q < b.length - p && a[a.length - 1 - q] === b[b.length - 1 - q]) q++;
    return { start: p, endA: a.length - q, endB: b.length - q };
  }

  function touches(h, from, to) { return h.start <= to && from <= h.endA; }

  // Where a line of the disk text stands in a list that differs from it by `d`.
  function shifted(index, d) { return d && index >= d.endA ? index + (d.endB - d.endA) : index; }

  // Takes the file's new text into the page when the change lies away from every line edited here
  // and not saved yet, and away from the open block; otherwise the writer is asked before any save
  // goes over it (the file's text is kept as a version whatever they choose).
  function takeOutsideChange(s, theirs) {
    ui.toast(t('liveEdit.externalChange'), null, 4000);
    var base = s.disk.split('\n');
    var next = theirs.split('\n');
    var h = hunk(base, next);
    if (!h) return Promise.resolve(false);
    var ours = hunk(base, currentText(s).split('\n'));
    var page = hunk(base, s.lines);
    var b = s.block;
    var blockStart = b ? b.start - 1 - (page && b.start - 1 >= page.endB ? page.endB - page.endA : 0) : -1;
    if ((ours && touches(h, ours.start, ours.endA)) || (page && touches(h, page.start, page.endA)) ||
        (b && touches(h, blockStart, blockStart + b.count))) {
      askAboutOutside(s, theirs);
      return Promise.resolve(false);
    }
    var at = shifted(h.start, page);
    Array.prototype.splice.apply(s.lines, [at, h.endA - h.start].concat(next.slice(h.start, h.endB)));
    if (b && h.endA <= blockStart) b.start += (h.endB - h.endA);
    s.disk = theirs;
    return reshowAround(s);
  }

  // Renders the page's lines again with the open block's editor set aside, then puts it back.
  function reshowAround(s) {
    var b = s.block;
    var focused = b && b.editor.isFocused && b.editor.isFocused();
    if (b && b.host.parentNode) b.host.parentNode.removeChild(b.host);
    return show(s).then(function (done) {
      if (!b || s.block !== b) return done;
      var el = b.el.isConnected ? b.el : b.frame ? gapAnchor(s, b) : blocks.at(b.start);
      if (el && (b.frame || lineOf(el) === b.start)) {
        if (!b.frame) el.classList.add('__md_le_hidden');
        placeHost(b, el);
        b.el = el;
      } else {
        document.body.insertBefore(b.host, document.getElementById('__md_live_reload'));
      }
      if (focused) b.editor.focus();
      return done;
    });
  }

  function askAboutOutside(s, theirs) {
    clearTimeout(s.saveTimer);
    s.theirs = theirs;
    kit.askAboutOutside({
      theirs: theirs, mine: currentText(s),
      keepMine: function () {
        s.theirs = null;
        s.disk = theirs;
        s.diskStamp = null;
        save(s, { manual: true }).then(function (saved) { kit.afterAnswer(s, saved); });
      },
      takeTheirs: function () {
        if (s !== session) return;
        s.theirs = null;
        takeTheirs(s, theirs);
        kit.afterAnswer(s, true);
      },
      dismissed: function () { kit.afterAnswer(s, false); }
    });
  }

  // The writer's lines give way to the file's: the open block closes unsaved and the page shows the
  // file as it is.
  function takeTheirs(s, theirs) {
    var b = s.block;
    if (b) {
      s.block = null;
      b.dropLayer();
      dropEditor(s, b);
      finishBlock(b);
      announce('block-close');
    }
    s.disk = theirs;
    s.diskStamp = null;
    s.lines = theirs.split('\n');
    show(s);
  }

  // The file's text when it differs from the text this session last read or wrote, else null. A
  // file that can no longer be read is announced once, while there is text to lose.
  function outsideText(s) {
    // The file as this session last wrote it is answered "same", without its text.
    var stamp = s.diskStamp;
    var query = stamp ? '?expect_mtime=' + stamp.mtime + '&expect_size=' + stamp.size : '';
    return fetch('/_edit/content' + query, { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
      if (answer.error && !s.gone && currentText(s) !== s.disk) ui.toast(t('editMode.fileGone'), 'error', 8000);
      s.gone = !!answer.error;
      return typeof answer.content === 'string' && answer.content !== s.disk ? answer.content : null;
    }, function () { return null; });
  }

  function checkOutside(s) {
    clearTimeout(s.saveTimer);  // the edits wait for the outside text, which they may have to go over
    return s.saving.then(function () { return outsideText(s); }).then(function (theirs) {
      return s === session && theirs !== null && takeOutsideChange(s, theirs);
    }).catch(function () { return false; }).then(function (taken) {
      if (s === session && s.theirs === null && currentText(s) !== s.disk) saveSoon(s);
      return taken;
    });
  }

  // ---- a windowed page ----
  // The page asks the server for the units it does not hold by the server's render, and renumbers
  // what comes in by the lines this session moved. Once the server has rendered the text saved
  // last, while no block is open and nothing waits to be saved, the page takes that render's units
  // and lines; a render of another text changes nothing.
  function followServer(s) {
    var windowed = window.__mdWindowed;
    var stamp = s.diskStamp;
    var quiet = function () {
      return s === session && s.diskStamp === stamp && !s.block && s.theirs === null && currentText(s) === s.disk;
    };
    if (windowed && stamp && quiet()) windowed.refresh({ expect: stamp, still: quiet });
  }

  // ---- find and replace over the document text ----
  function replaceInText(s, request) {
    return closeBlock(s).then(function () {
      var result = request.inText(s.lines.join('\n'));
      if (!result) return 0;
      s.lines = result.text.split('\n');
      return save(s, { manual: true }).then(function () { return show(s); }).then(function () { return result.count; });
    });
  }

  // ---- entering and leaving ----
  function announce(kind) { window.dispatchEvent(new CustomEvent('md-live-edit', { detail: kind })); }

  function onClick(event) {
    var s = session;
    if (!s || event.button !== 0 || ui.chrome(event.target)) return;
    if (s.block && s.block.host.contains(event.target)) return;
    if (event.target.closest && event.target.closest('.__md_menu')) return;
    var moved = Math.abs(event.clientX - s.downX) + Math.abs(event.clientY - s.downY);
    var selection = document.getSelection();
    if (moved > CLICK_SLOP || (selection && !selection.isCollapsed && !(s.block && s.block.host.contains(selection.anchorNode)))) return;
    var el = blocks.of(event.target);
    event.preventDefault();  // links, task boxes and the like act as text here
    event.stopPropagation();
    if (el && !el.classList.contains('__md_le_hidden')) clickBlock(s, el, event.target, event.clientX, event.clientY);
    else if (!el) closeBlock(s);
  }

  function onDown(event) {
    var s = session;
    if (!s) return;
    s.downX = event.clientX;
    s.downY = event.clientY;
    if (event.button === 0 && !ui.chrome(event.target)) pressBlock(s, event.target, event.clientX, event.clientY);
    else s.pressed = NOT_PRESSED;
  }

  function enter(line) {
    if (session) {
      if (line > 0) closeBlock(session).then(function () { if (session && !session.block) openAtLine(session, line); });
      return Promise.resolve(true);
    }
    if (entering) return entering;
    entering = Promise.resolve(kit.leaveSplit()).then(function (left) { return left && kit.loadEditing(); }).then(function (loaded) {
      // Blocks are found by line-feed lines: a line break of a carriage return alone would put two
      // of them on one line, and their edits in the wrong place. The split editor keeps such ends.
      var refused = !!loaded && window.__mdLineEnds.hasLoneCr(loaded.answer.content);
      if (refused) ui.toast(t('liveEdit.loneCrRefused'), 'error');
      else if (loaded) open(loaded.answer, loaded.snippets, line);
      entering = null;
      return !!loaded && !refused;
    });
    return entering;
  }

  // `failure`: why the last save failed (null when it did not, or waits on a question); `theirs`: the
  // file's text asked about; `afterChoice`: what waits on that answer; `gone`: the file unreadable;
  // `switched`: the tab went to another document under the text.
  function open(answer, snippets, line) {
    ui.styleOnce('__md_live_style', STYLE);
    var s = {
      path: answer.path || '', disk: answer.content, lines: answer.content.split('\n'), snippets: snippets,
      block: null, source: null, diskStamp: null, saveTimer: 0, saving: Promise.resolve(true), rendering: Promise.resolve(true),
      cancelled: false, unversioned: false, downX: 0, downY: 0, pressed: NOT_PRESSED,
      failure: null, theirs: null, afterChoice: null, gone: false, switched: false
    };
    session = s;
    s.source = makeSourceEditor(s);
    if (typeof window.__mdSetShownSource === 'function') window.__mdSetShownSource(s.lines.slice());
    document.documentElement.classList.add('__md_live_on');
    document.addEventListener('mousedown', onDown, true);
    document.addEventListener('click', onClick, true);
    s.dropLayer = ui.pushLayer(function () { leave(); });
    s.themeWatch = new MutationObserver(function () {
      s.source.editor.setTheme(kit.theme());
    });
    s.themeWatch.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    window.__mdFindReplace = function (request) { return replaceInText(s, request); };
    if (typeof window.__mdCloseFind === 'function') window.__mdCloseFind();
    if (typeof window.__mdTabEditing === 'function') window.__mdTabEditing(true);
    // The disk text is kept as a version before the first edit.
    fetch('/_versions/checkpoint', { method: 'POST' }).catch(function () {});
    announce('enter');
    if (line > 0) openAtLine(s, line);
  }

  // Saves what is not saved (through the door, which keeps the mode open when it cannot), shows the
  // last text and returns to the reading view.
  function leave() {
    var s = session;
    if (!s) return Promise.resolve(true);
    return closeBlock(s).then(function () { return window.__mdEditDoor(function () { close(s); }); });
  }

  function close(s) {
    if (s !== session) return;
    session = null;
    clearTimeout(s.saveTimer);
    s.source.editor.destroy();
    s.dropLayer();
    s.themeWatch.disconnect();
    document.removeEventListener('mousedown', onDown, true);
    document.removeEventListener('click', onClick, true);
    document.documentElement.classList.remove('__md_live_on');
    delete window.__mdFindReplace;
    window.__mdSuppressReloadUntil = Date.now() + QUIET_AFTER_LEAVE;
    if (typeof window.__mdTabEditing === 'function') window.__mdTabEditing(false);
    // A windowed page showed the edits in the blocks it holds: the units come in from the server's
    // render of the saved text now, and those between take their lines from it.
    if (window.__mdWindowed) window.__mdWindowed.refreshSaved();
    else fetch('/_edit/prepare-render', { method: 'POST' }).catch(function () {});
    announce('leave');
  }

  // What the door asks of the open mode.
  function flush() {
    var s = session;
    if (s.cancelled) return true;
    return save(s, { final: true, keepalive: true });
  }

  // Nothing more is saved: the page shows the file as it is on disk again.
  function discard() {
    var s = session;
    s.cancelled = true;
    clearTimeout(s.saveTimer);
    takeTheirs(s, s.disk);
  }

  // ---- what the page and the host call (shared with the split editor) ----
  window.__mdEnterLiveEdit = function (line) {
    var at = Number(line) || 0;
    return session && !(at > 0) ? leave() : enter(at);
  };
  window.__mdLeaveLiveEdit = function () { return leave(); };
  window.__mdLiveBlockEditor = function () { return session && session.block ? session.block.editor : null; };
  // A new block before the given one (the gap between it and the block before it), or after the last
  // block when given none.
  window.__mdLiveOpenGap = function (next) {
    var s = session;
    if (!s) return Promise.resolve(false);
    var line = next ? lineOf(next) : 0;
    var linesBefore = s.lines.length;
    var closing = s.block;
    return Promise.resolve(closing && closeBlock(s)).then(function () {
      if (s !== session || s.block) return false;
      var shift = closing && line > closing.start ? s.lines.length - linesBefore : 0;
      var el = !next || next.isConnected ? next : blocks.at(line + shift);
      return !!((el || !next) && openGap(s, el));
    });
  };
  kit.inPlace = {
    active: function () { return !!session; },
    leave: leave,
    flush: flush,
    unsaved: function () { return !session.cancelled && currentText(session) !== session.disk; },
    failure: function () { return session.failure; },
    bytes: function () { return currentText(session); },
    discard: discard,
    afterChoice: function (then) { session.afterChoice = then; },
    pageEvent: pageEvent
  };

  // The tab's page events while this mode is open; true when handled here.
  function pageEvent(text) {
    var s = session;
    if (text === 'doc-switch') {
      clearTimeout(s.saveTimer);
      // Text no save can reach now: the door tells the writer before the page follows the tab.
      if (currentText(s) !== s.disk) {
        s.switched = true;
        window.__mdEditDoor(function () { location.reload(); });
        return true;
      }
      s.cancelled = true;  // the page reloads on the new document; nothing more is saved here
      return false;
    }
    if (s.switched) return true;
    if (text === 'reload' || text === 'preview-update') {
      checkOutside(s).then(function () { followServer(s); });
      return true;
    }
    return text === 're-render';
  }
})();
