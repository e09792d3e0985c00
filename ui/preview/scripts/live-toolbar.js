// The toolbar of in-place editing: formatting and insertion commands for the open block, moved by
// its grip to where the user wants it (kept as live_edit_toolbar_pos) and hidden or shown again
// (live_edit_toolbar). While editing in place, the page's right-click menu outside the open block
// brings the toolbar back and leaves the mode.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var commands = window.__mdLiveCommands;
  if (!ui || !commands || window.__mdExportStatic || window !== window.top) return;

  var SHOWN_KEY = 'md-live-toolbar';
  var POSITION_KEY = 'quelto-le-toolbar-pos';
  var bar = null;
  var live = false;

  var STYLE = [
    '#__md_le_toolbar { padding: 4px; }',
    '#__md_le_toolbar button { min-width: 28px; height: 28px; padding: 0 6px; font: 600 13px/1 system-ui, sans-serif; }',
    '#__md_le_toolbar .__md_le_grip { width: 10px; height: 24px; border-right: 2px dotted var(--md-muted, #999);',
    '  margin: 0 4px 0 2px; opacity: .6; }',
    '#__md_le_toolbar .__md_le_sep { width: 1px; height: 20px; margin: 0 3px; background: var(--md-chrome-border, #e5e7eb); }'
  ].join('\n');

  function keep(key, value, patch) {
    ui.store(key, value);
    if (typeof window.__mdUiPersist === 'function') window.__mdUiPersist(patch);
  }

  function headingMenu(button) {
    var box = button.getBoundingClientRect();
    var keys = ['liveEdit.menu.h1', 'liveEdit.menu.h2', 'liveEdit.menu.h3', 'liveEdit.menu.h4', 'liveEdit.menu.h5', 'liveEdit.menu.h6'];
    var items = keys.map(function (key, level) {
      return { key: key, run: function () { commands.lineMark('#'.repeat(level + 1) + ' '); } };
    });
    items.push({ key: 'liveEdit.menu.body', run: function () { commands.lineMark(''); } });
    ui.menu(items, box.left, box.bottom + 4);
  }

  // A chain link drawn in the button's text colour: no font of the page is sure to hold a link glyph.
  var LINK_ICON = '<svg viewBox="0 0 16 16" width="15" height="15" fill="none" stroke="currentColor" stroke-width="1.7" ' +
    'stroke-linecap="round"><path d="M6.5 9.5l3-3"/><path d="M7.5 4.5l1.3-1.3a2.5 2.5 0 0 1 3.5 3.5L11 8"/>' +
    '<path d="M8.5 11.5l-1.3 1.3a2.5 2.5 0 0 1-3.5-3.5L5 8"/></svg>';

  // Label (or an icon's markup), name, command.
  var BUTTONS = [
    ['H', 'liveEdit.toolbar.heading', headingMenu],
    ['B', 'liveEdit.menu.bold', function () { commands.wrap('**'); }],
    ['I', 'liveEdit.menu.italic', function () { commands.wrap('*'); }],
    ['S', 'liveEdit.menu.strikethrough', function () { commands.wrap('~~'); }],
    ['==', 'liveEdit.toolbar.highlight', function () { commands.wrap('=='); }],
    ['`', 'liveEdit.menu.code', function () { commands.wrap('`'); }],
    ['$', 'liveEdit.menu.math', function () { commands.wrap('$'); }],
    [{ svg: LINK_ICON }, 'liveEdit.toolbar.link', commands.link],
    '-',
    ['\u2022', 'liveEdit.menu.bulletList', function () { commands.lineMark('- '); }],
    ['1.', 'liveEdit.menu.orderedList', function () { commands.lineMark('1. '); }],
    ['\u2610', 'liveEdit.menu.taskList', function () { commands.lineMark('- [ ] '); }],
    ['\u275D', 'liveEdit.menu.quote', function () { commands.lineMark('> '); }],
    '-',
    ['\u25A6', 'liveEdit.menu.table', function () { commands.blockSnippet('table'); }],
    ['{}', 'liveEdit.menu.codeBlock', function () { commands.blockSnippet('code'); }],
    ['\u2211', 'liveEdit.menu.mathBlock', function () { commands.blockSnippet('math'); }],
    ['\u2015', 'liveEdit.menu.hr', function () { commands.blockSnippet('hr'); }],
    '-',
    ['\u2013', 'liveEdit.toolbar.close', function () { setShown(false); ui.toast(ui.t('liveEdit.toolbar.hiddenHint')); }],
    ['\u2715', 'liveEdit.exit', function () { if (window.__mdLeaveLiveEdit) window.__mdLeaveLiveEdit(); }]
  ];

  // ---- the bar ----
  var floating = null;

  function build() {
    ui.styleOnce('__md_le_toolbar_style', STYLE);
    bar = ui.el('div');
    bar.id = '__md_le_toolbar';
    bar.setAttribute('role', 'toolbar');
    var grip = ui.el('div', '__md_le_grip');
    bar.appendChild(grip);
    BUTTONS.forEach(function (entry) {
      if (entry === '-') { bar.appendChild(ui.el('span', '__md_le_sep')); return; }
      var icon = typeof entry[0] === 'object';
      var button = ui.button(null, entry[1], icon ? null : entry[0]);
      if (icon) button.innerHTML = entry[0].svg;
      button.setAttribute('aria-label', ui.t(entry[1]));
      // The open block keeps the focus and its selection.
      button.addEventListener('mousedown', function (event) { event.preventDefault(); });
      button.addEventListener('click', function () { entry[2](button); });
      bar.appendChild(button);
    });
    document.body.appendChild(bar);
    floating = ui.floating(bar, grip, POSITION_KEY, 'live_edit_toolbar_pos', function () {
      return { left: window.innerWidth - bar.offsetWidth - 24, top: 48 };
    });
    floating.placeKept();
  }

  function remove() {
    if (bar && bar.parentNode) bar.parentNode.removeChild(bar);
    bar = null;
  }

  function setShown(on) {
    keep(SHOWN_KEY, on ? '1' : '0', { live_edit_toolbar: on });
    if (on && live && !bar) build();
    if (!on) remove();
  }

  window.addEventListener('md-live-edit', function (event) {
    if (event.detail === 'enter') {
      live = true;
      if (ui.stored(SHOWN_KEY) !== '0') build();
    } else if (event.detail === 'leave') {
      live = false;
      remove();
    }
  });
  window.addEventListener('resize', function () { if (bar) floating.placeKept(); });

  document.addEventListener('contextmenu', function (event) {
    if (!live || ui.chrome(event.target) || (event.target.closest && event.target.closest('.__md_le_block'))) return;
    event.preventDefault();
    ui.menu([
      { key: 'liveEdit.toolbar.restore', disabled: !!bar, run: function () { setShown(true); } },
      { key: 'liveEdit.exit', run: function () { if (window.__mdLeaveLiveEdit) window.__mdLeaveLiveEdit(); } }
    ], event.clientX, event.clientY);
  });
})();
