// The colour-scheme centre: pick the default, a built-in or a custom scheme; create, duplicate,
// rename, recolour and delete custom schemes ({id, name, vars}), saved with the UI settings.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;

  var BUILT_IN = ['github', 'glacier', 'neon', 'mint', 'lychee', 'violet', 'editorial', 'forest', 'sunset',
    'typewriter', 'dracula', 'oneDark', 'tokyoNight', 'nord', 'catppuccin', 'githubDark'];
  var EDITABLE = [
    ['--md-bg', 'cssStudio.bg'], ['--md-text', 'cssStudio.text'], ['--md-heading', 'cssStudio.heading'],
    ['--md-link', 'cssStudio.link'], ['--md-pre-bg', 'cssStudio.preBg'], ['--md-code-bg', 'cssStudio.codeBg'],
    ['--md-bq-text', 'cssStudio.bqText'], ['--md-bq-border', 'cssStudio.bqBorder'],
    ['--md-tbl-border', 'cssStudio.tblBorder'], ['--md-th-bg', 'cssStudio.thBg'], ['--md-tr-alt-bg', 'cssStudio.trAltBg']
  ];

  function current() {
    try { return localStorage.getItem('quelto-color-scheme') || ''; } catch (e) { return ''; }
  }

  function customSchemes() {
    try {
      var list = JSON.parse(localStorage.getItem('quelto-custom-schemes') || '[]');
      return Array.isArray(list) ? list.filter(function (scheme) { return scheme && scheme.id; }) : [];
    } catch (e) { return []; }
  }

  // The colours a scheme shows now: what the page computes while it is applied.
  function computedColours() {
    var style = getComputedStyle(document.documentElement);
    var vars = {};
    EDITABLE.forEach(function (pair) { vars[pair[0]] = style.getPropertyValue(pair[0]).trim(); });
    return vars;
  }

  function asHex(colour) {
    var probe = document.createElement('span');
    probe.style.color = colour;
    document.body.appendChild(probe);
    var rgb = getComputedStyle(probe).color.match(/\d+(\.\d+)?/g) || [0, 0, 0];
    probe.remove();
    return '#' + rgb.slice(0, 3).map(function (n) { return ('0' + Number(n).toString(16)).slice(-2); }).join('');
  }

  function save(list) {
    return window.__mdSaveCustomSchemes ? window.__mdSaveCustomSchemes(list) : Promise.resolve(false);
  }

  function use(id) {
    if (window.__mdSetColorScheme) window.__mdSetColorScheme(id);
  }

  window.__mdOpenSchemeCenter = function () {
    var body = ui.el('div', '__md_schemes');
    body.appendChild(ui.label(ui.el('div', '__md_dialog_hint'), 'schemeCenter.editHint'));
    var grid = ui.el('div', '__md_scheme_grid');
    var editor = ui.el('div', '__md_scheme_editor');
    body.appendChild(grid);
    body.appendChild(editor);
    body.appendChild(ui.label(ui.el('div', '__md_dialog_hint'), 'schemeCenter.footHint'));

    function card(id, name, note) {
      var item = ui.button('__md_scheme_card' + (current() === id ? ' __md_scheme_current' : ''));
      item.setAttribute('data-scheme', id);
      item.appendChild(ui.el('span', '__md_scheme_name', name));
      item.appendChild(ui.el('span', '__md_scheme_note', current() === id ? ui.t('schemeCenter.current') : note));
      item.addEventListener('click', function () { use(id); draw(); });
      return item;
    }

    function draw() {
      grid.textContent = '';
      editor.textContent = '';
      grid.appendChild(card('', ui.t('colorScheme.default'), ui.t('schemeCenter.defaultNote')));
      BUILT_IN.forEach(function (id) {
        grid.appendChild(card(id, ui.t('colorScheme.' + id), ui.t('schemeCenter.builtinNote')));
      });
      customSchemes().forEach(function (scheme) {
        grid.appendChild(card('custom:' + scheme.id, String(scheme.name || scheme.id), ''));
      });
      var add = ui.label(ui.button('__md_scheme_card __md_scheme_add'), 'schemeCenter.add');
      add.addEventListener('click', function () { duplicate(ui.t('schemeCenter.newName')); });
      grid.appendChild(add);
      var id = current();
      if (id.indexOf('custom:') === 0) drawEditor(id.slice(7));
    }

    // A new custom scheme with the colours shown now, put in use at once.
    function duplicate(name) {
      var list = customSchemes();
      var scheme = { id: String(Date.now()), name: name, vars: computedColours() };
      list.push(scheme);
      save(list).then(function () { use('custom:' + scheme.id); draw(); });
    }

    function drawEditor(schemeId) {
      var list = customSchemes();
      var scheme = list.filter(function (item) { return String(item.id) === schemeId; })[0];
      if (!scheme) return;
      scheme.vars = scheme.vars && typeof scheme.vars === 'object' ? scheme.vars : {};
      var changed = function () { save(list); };
      var name = ui.el('input', '__md_input');
      name.type = 'text';
      name.value = String(scheme.name || '');
      ui.attr(name, 'aria-label', 'schemeCenter.name');
      name.addEventListener('change', function () { scheme.name = name.value.trim() || scheme.name; changed(); draw(); });
      editor.appendChild(name);
      EDITABLE.forEach(function (pair) {
        var row = ui.el('label', '__md_set_row');
        row.appendChild(ui.label(ui.el('span', '__md_set_label'), pair[1]));
        var input = ui.el('input', '__md_colour');
        input.type = 'color';
        input.value = asHex(scheme.vars[pair[0]] || 'transparent');
        input.addEventListener('change', function () { scheme.vars[pair[0]] = input.value; changed(); });
        row.appendChild(input);
        editor.appendChild(row);
      });
      var tools = ui.el('div', '__md_set_tools');
      var copyButton = ui.label(ui.button(''), 'schemeCenter.duplicate');
      copyButton.addEventListener('click', function () { duplicate(scheme.name + ui.t('schemeCenter.copySuffix')); });
      var remove = ui.label(ui.button('__md_danger'), 'schemeCenter.deleteScheme');
      remove.addEventListener('click', function () {
        if (!window.confirm(ui.t('schemeCenter.deleteConfirm', { name: scheme.name }))) return;
        save(list.filter(function (item) { return item !== scheme; })).then(function () { use(''); draw(); });
      });
      tools.appendChild(copyButton);
      tools.appendChild(remove);
      editor.appendChild(tools);
    }

    draw();
    return ui.dialog({ name: 'schemes', titleKey: 'schemeCenter.title', body: body });
  };
})();
