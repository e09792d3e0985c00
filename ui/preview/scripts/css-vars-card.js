// The CSS variable reference card: the variables a custom style sheet may override, read from the
// sheet's template, with their light defaults; a click copies "var(--name)".
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;

  // Template lines such as " *   --md-bg   #ffffff   page background".
  var ROW = /^\s*\*\s+(--(?:md|toc)-[a-z-]+)\s+(\S+)\s+(.+?)\s*$/;

  function variablesOf(template) {
    var seen = {};
    var rows = [];
    template.split('\n').forEach(function (line) {
      var match = ROW.exec(line);
      if (!match || seen[match[1]]) return;
      seen[match[1]] = true;
      rows.push({ name: match[1], value: match[2], meaning: match[3] });
    });
    return rows;
  }

  function copy(text) {
    if (navigator.clipboard && navigator.clipboard.writeText) return navigator.clipboard.writeText(text);
    return Promise.reject(new Error('no clipboard'));
  }

  function group(titleKey, rows) {
    var box = ui.el('div', '__md_vars_group');
    box.appendChild(ui.label(ui.el('h3', '__md_set_section_title'), titleKey));
    rows.forEach(function (row) {
      var item = ui.button('__md_vars_row');
      var swatch = ui.el('span', '__md_swatch');
      swatch.style.background = 'var(' + row.name + ')';
      item.appendChild(swatch);
      item.appendChild(ui.el('code', '__md_vars_name', row.name));
      item.appendChild(ui.el('span', '__md_vars_value', row.value));
      item.appendChild(ui.el('span', '__md_vars_meaning', row.meaning));
      item.addEventListener('click', function () {
        copy('var(' + row.name + ')').then(function () {
          ui.toast(ui.t('varsRef.copied', { name: row.name }));
        }, function () { ui.toast(ui.t('varsRef.copyFailed'), 'error'); });
      });
      box.appendChild(item);
    });
    return box;
  }

  window.__mdOpenCssVarsCard = function () {
    var body = ui.el('div', '__md_vars');
    body.appendChild(ui.label(ui.el('div', '__md_dialog_hint'), 'varsRef.hint'));
    var shown = ui.dialog({ name: 'cssvars', titleKey: 'varsRef.title', body: body });
    fetch('/_custom_css/template', { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    }).then(function (template) {
      var rows = variablesOf(template);
      body.appendChild(group('varsRef.groupMd', rows.filter(function (row) { return row.name.indexOf('--md-') === 0; })));
      body.appendChild(group('varsRef.groupToc', rows.filter(function (row) { return row.name.indexOf('--toc-') === 0; })));
    }).catch(function (error) {
      body.appendChild(ui.el('div', '__md_dialog_error', ui.t('varsRef.loadFailed', { msg: error.message })));
    });
    return shown;
  };
})();
