// An exported page: the settings it was exported with replace whatever an earlier visit left in local
// storage, so the page opens as the exporter saw it. Each key stands alone: a storage that refuses one
// still takes the others.
(function () {
  'use strict';
  var settings = window.__mdUiSettings || {};
  var keys = [
    ['theme', 'quelto-theme'],
    ['color_scheme', 'quelto-color-scheme'],
    ['custom_schemes', 'quelto-custom-schemes'],
    ['toc_width', 'quelto-toc-width'],
    ['toc_tab', 'quelto-toc-tab'],
    ['toc_visible', 'quelto-toc-visible', true],
    ['toc_gap', '__md_toc_gap'],
    ['toc_fs', '__md_toc_fs'],
    ['toc_arrow_fs', '__md_toc_arrow_fs'],
    ['zoom_fs', '__md_zoom_fs'],
    ['zoom_mw', '__md_zoom_mw'],
    ['live_edit_toolbar', 'md-live-toolbar', true],
    ['code_lineno', 'quelto-code-lineno', true],
    ['code_wrap', 'quelto-code-wrap', true],
    ['edit_swapped', 'mdEditSwapped', true],
    ['corner_style', 'quelto-corner-style'],
    ['sidebar_swapped', 'quelto-sidebar-swapped', true]
  ];
  keys.forEach(function (entry) {
    try {
      var value = settings[entry[0]];
      if (value === null || value === undefined) localStorage.removeItem(entry[1]);
      else localStorage.setItem(entry[1], entry[2] ? (value ? '1' : '0') : String(value));
    } catch (e) {
      // this key only
    }
  });
})();
