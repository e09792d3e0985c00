// The highlighter of the reading view: a selection of the document is marked in the source itself
// ("==text==", with a background style for a colour other than the default) and saved, and the
// marked blocks are refreshed in place. A small bar follows the selection (or stays where it was
// dragged, highlight_bar_pos): mark with the current colour (highlight_color), pick a colour, or
// remove the marks in the selection. A double click keeps the highlighter on: every selection is
// then marked at once until Esc.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var blocks = window.__mdBlocks;
  if (!ui || !blocks || window.__mdExportStatic || window !== window.top) return;

  var COLOR_KEY = 'quelto-hl-color';
  var POSITION_KEY = 'quelto-hl-bar-pos';
  var COLORS = [
    ['red', 'liveEdit.toolbar.hlRed', '#ffc9c9'], ['orange', 'liveEdit.toolbar.hlOrange', '#ffd8a8'],
    ['green', 'liveEdit.toolbar.hlGreen', '#c3f0c8'], ['blue', 'liveEdit.toolbar.hlBlue', '#c5dcff'],
    ['purple', 'liveEdit.toolbar.hlPurple', '#e2d1ff'], ['pink', 'liveEdit.toolbar.hlPink', '#ffcce6']
  ];
  var MARK = /==([^=\n]|=[^=\n])+?==(\{[^}\n]*\})?/g;

  var STYLE = [
    '#__md_hl_bar { padding: 3px; }',
    '#__md_hl_bar button { min-width: 26px; height: 26px; }',
    '#__md_hl_bar .__md_hl_grip { width: 6px; height: 20px; margin: 0 2px; }',
    '#__md_hl_bar .__md_hl_swatch { display: inline-block; width: 14px; height: 14px; border-radius: 3px;',
    '  border: 1px solid rgba(0,0,0,.25); vertical-align: middle; }',
    '#__md_hl_bar.__md_hl_armed .__md_hl_apply { outline: 2px solid var(--md-link, #2563eb); }'
  ].join('\n');

  var bar = null;
  var floating = null;
  var swatch = null;
  var armed = null;   // the layer of the kept-on highlighter
  var busy = false;

  function t(key, values) { return ui.t(key, values); }

  function enabled() {
    var settings = window.__mdUiSettings || {};
    return settings.highlight_bubble !== false && !ui.editing();
  }

  function color() {
    try { return localStorage.getItem(COLOR_KEY) || 'default'; } catch (e) { return 'default'; }
  }

  function setColor(value) {
    try { localStorage.setItem(COLOR_KEY, value); } catch (e) { /* storage unavailable */ }
    if (typeof window.__mdUiPersist === 'function') window.__mdUiPersist({ highlight_color: value });
    if (swatch) swatch.style.background = value === 'default' ? 'var(--md-mark-bg)' : value;
  }

  // ---- the selection, block by block ----
  // Each touched block with the rendered text selected in it and how often that text stands in the
  // block before the selection (to find the same occurrence in the source).
  function segments(range) {
    var first = blocks.of(range.startContainer);
    var last = blocks.of(range.endContainer);
    if (!first || !last) return [];
    var list = [];
    for (var el = first; el; el = el === last ? null : blocks.next(el)) {
      var part = document.createRange();
      part.selectNodeContents(el);
      if (el === first) part.setStart(range.startContainer, range.startOffset);
      if (el === last) part.setEnd(range.endContainer, range.endOffset);
      var before = document.createRange();
      before.setStart(el, 0);
      before.setEnd(part.startContainer, part.startOffset);
      var text = part.toString().trim();
      if (text) list.push({ el: el, text: text, before: before.toString(), mark: markAround(part) });
    }
    return list;
  }

  function markAround(range) {
    var node = range.commonAncestorContainer;
    var el = node.nodeType === 1 ? node : node.parentElement;
    return el && el.closest('mark');
  }

  function occurrences(text, part) {
    var count = 0;
    for (var at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) count++;
    return count;
  }

  // Offset in the block's source of the selected text, or -1 when the source does not hold it as written.
  function sourceOffset(source, segment) {
    var skip = occurrences(segment.before, segment.text);
    var at = source.indexOf(segment.text);
    while (at >= 0 && skip-- > 0) at = source.indexOf(segment.text, at + 1);
    return at;
  }

  function marked(text, value) {
    return '==' + text + '==' + (value === 'default' ? '' : '{style="background:' + value + '"}');
  }

  // The marks of the source that overlap [from, to), taken away.
  function unmarked(source, from, to) {
    var removed = 0;
    var out = source.replace(MARK, function (whole, inner, attrs, at) {
      if (at >= to || at + whole.length <= from) return whole;
      removed++;
      return whole.slice(2, whole.length - 2 - (attrs ? attrs.length : 0));
    });
    return { text: out, removed: removed };
  }

  // ---- applying ----
  // Works each touched block's source lines with `change` (source, segment) -> new source or null,
  // saves the text and refreshes the changed blocks. Resolves to the number of blocks changed.
  function edit(change) {
    var selection = document.getSelection();
    if (!selection || selection.isCollapsed || !selection.rangeCount) return Promise.resolve(0);
    if (busy) { ui.toast(t('liveEdit.toolbar.highlightBusy')); return Promise.resolve(0); }
    var parts = segments(selection.getRangeAt(0));
    if (!parts.length) return Promise.resolve(0);
    busy = true;
    return fetch('/_edit/content', { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
      if (typeof answer.content !== 'string') throw new Error(answer.error || 'no content');
      var lines = answer.content.split('\n');
      var count = 0;
      // From the last block up, so the line numbers of the earlier ones stay right.
      parts.reverse().forEach(function (segment) {
        var range = blocks.range(segment.el, lines);
        var source = lines.slice(range.start - 1, range.end).join('\n');
        var changed = change(source, segment);
        if (changed === null || changed === source) return;
        Array.prototype.splice.apply(lines, [range.start - 1, range.end - range.start + 1].concat(changed.split('\n')));
        count++;
      });
      if (!count) return 0;
      var text = lines.join('\n');
      var body = { content: text, manual: true };
      if (typeof answer.path === 'string') body.path = answer.path;
      return fetch('/_edit/save', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
        .then(ui.jsonAnswer).then(function (saved) {
          if (!saved.ok) throw new Error(saved.error || 'save failed');
          selection.removeAllRanges();
          // A windowed page, which never renders the whole text, takes the changed units from the
          // server's render.
          if (window.__mdWindowed) return window.__mdWindowed.refreshSaved().then(function () { return count; });
          // Unless the file changed outside since, the page shows the text read: the new text is
          // shown from what the page does show.
          if (typeof window.__mdTakeShownRead === 'function') window.__mdTakeShownRead(answer);
          return (window.__mdShowText ? window.__mdShowText(text) : Promise.resolve(true)).then(function () { return count; });
        });
    }).catch(function (error) {
      ui.toast(t('common.saveFailed', { msg: ui.errorText((error && error.message) || error) }), 'error');
      return 0;
    }).then(function (count) {
      busy = false;
      return count;
    });
  }

  function mark() {
    var value = color();
    return edit(function (source, segment) {
      var at = sourceOffset(source, segment);
      if (at < 0) return null;
      return source.slice(0, at) + marked(segment.text, value) + source.slice(at + segment.text.length);
    }).then(function (count) {
      if (!count) ui.toast(t('liveEdit.toolbar.highlightUnsupported'));
      else if (count > 1) ui.toast(t('liveEdit.toolbar.highlightBatch', { count: count }), 'success');
      return count;
    });
  }

  function unmark() {
    return edit(function (source, segment) {
      var text = segment.mark ? segment.mark.textContent : segment.text;
      var at = sourceOffset(source, { text: text, before: segment.mark ? '' : segment.before });
      if (at < 0) return null;
      var result = unmarked(source, at, at + text.length);
      return result.removed ? result.text : null;
    }).then(function (count) {
      if (!count) ui.toast(t('liveEdit.toolbar.highlightNoMark'));
      return count;
    });
  }

  // ---- the bar ----
  function colorMenu(anchor) {
    var box = anchor.getBoundingClientRect();
    var current = color();
    var items = [{ key: 'liveEdit.toolbar.highlightDefault', checked: current === 'default', run: function () { setColor('default'); } }];
    COLORS.forEach(function (entry) {
      items.push({ key: entry[1], swatch: entry[2], checked: current === entry[2], run: function () { setColor(entry[2]); } });
    });
    items.push({ key: 'liveEdit.toolbar.highlightCustom', run: function () {
      var input = document.createElement('input');
      input.type = 'color';
      input.value = /^#[0-9a-f]{6}$/i.test(current) ? current : '#fff3a3';
      input.addEventListener('change', function () { setColor(input.value); });
      input.click();
    } });
    ui.menu(items, box.left, box.bottom + 4);
  }

  function arm(on) {
    if (on && !armed) {
      armed = ui.pushLayer(function () { arm(false); });
      ui.toast(t('liveEdit.toolbar.highlightArm'));
    } else if (!on && armed) {
      armed();
      armed = null;
    }
    if (bar) bar.classList.toggle('__md_hl_armed', !!armed);
    if (!armed) hideUnlessSelected();
  }

  function build() {
    ui.styleOnce('__md_hl_style', STYLE);
    bar = ui.el('div');
    bar.id = '__md_hl_bar';
    bar.setAttribute('role', 'toolbar');
    var grip = ui.el('div', '__md_hl_grip');
    var apply = ui.button('__md_hl_apply', 'liveEdit.toolbar.highlightDblHint');
    swatch = ui.el('span', '__md_hl_swatch');
    apply.appendChild(swatch);
    apply.setAttribute('aria-label', t('liveEdit.toolbar.highlight'));
    var pick = ui.button('__md_hl_pick', 'liveEdit.toolbar.highlightColor', '\u25BE');
    var remove = ui.button('__md_hl_remove', 'liveEdit.toolbar.highlightRemove', '\u232B');
    [grip, apply, pick, remove].forEach(function (node) { bar.appendChild(node); });
    bar.addEventListener('mousedown', function (event) { if (event.target !== grip) event.preventDefault(); });
    var clicks = 0;
    apply.addEventListener('click', function () {
      // One click marks; a second one soon after keeps the highlighter on instead.
      clicks++;
      if (clicks === 1) setTimeout(function () { if (clicks === 1) mark(); clicks = 0; }, 250);
    });
    apply.addEventListener('dblclick', function () { clicks = 0; arm(!armed); });
    pick.addEventListener('click', function () { colorMenu(pick); });
    remove.addEventListener('click', function () { unmark(); });
    document.body.appendChild(bar);
    floating = ui.floating(bar, grip, POSITION_KEY, 'highlight_bar_pos', besideSelection);
    setColor(color());
  }

  function besideSelection() {
    var selection = document.getSelection();
    var box = selection && selection.rangeCount ? selection.getRangeAt(0).getBoundingClientRect() : null;
    return box ? { left: box.right - bar.offsetWidth / 2, top: box.bottom + 8 } : { left: 24, top: 48 };
  }

  function selectedInDocument() {
    var selection = document.getSelection();
    if (!selection || selection.isCollapsed || !selection.rangeCount) return false;
    var node = selection.getRangeAt(0).commonAncestorContainer;
    var el = node.nodeType === 1 ? node : node.parentElement;
    return !!el && !ui.chrome(el) && (!!blocks.of(el) || el === document.body) &&
      !el.closest('input, textarea, [contenteditable="true"], [contenteditable="plaintext-only"]');
  }

  function hideUnlessSelected() {
    if (bar && !armed && !selectedInDocument()) bar.hidden = true;
  }

  document.addEventListener('mouseup', function (event) {
    if (!enabled() || (bar && bar.contains(event.target))) return;
    setTimeout(function () {
      if (!selectedInDocument()) { hideUnlessSelected(); return; }
      if (armed) { mark(); return; }
      if (!bar) build();
      bar.hidden = false;
      floating.placeKept();
    }, 0);
  });
  document.addEventListener('selectionchange', function () { if (bar && !bar.hidden) setTimeout(hideUnlessSelected, 150); });
})();
