// Copies the UI settings into local storage where a key is still absent, so the page scripts read one
// place, and defines __mdUiPersist, the single road by which the page writes a setting back.
(function () {
  'use strict';
  var settings = window.__mdUiSettings || {};
  var KEYS = [
    ['theme', 'quelto-theme'],
    ['color_scheme', 'quelto-color-scheme'],
    ['custom_schemes', 'quelto-custom-schemes'],
    ['toc_width', 'quelto-toc-width'],
    ['toc_tab', 'quelto-toc-tab'],
    ['toc_visible', 'quelto-toc-visible'],
    ['toc_gap', '__md_toc_gap'],
    ['toc_fs', '__md_toc_fs'],
    ['toc_arrow_fs', '__md_toc_arrow_fs'],
    ['zoom_fs', '__md_zoom_fs'],
    ['zoom_mw', '__md_zoom_mw'],
    ['live_edit_toolbar', 'md-live-toolbar'],
    ['live_edit_toolbar_pos', 'quelto-le-toolbar-pos'],
    ['highlight_color', 'quelto-hl-color'],
    ['highlight_bar_pos', 'quelto-hl-bar-pos'],
    ['code_lineno', 'quelto-code-lineno'],
    ['code_wrap', 'quelto-code-wrap'],
    ['edit_swapped', 'mdEditSwapped'],
    ['corner_style', 'quelto-corner-style'],
    ['wordcount_enabled', 'quelto-wordcount'],
    ['title_format', 'quelto-title-format'],
    ['sidebar_swapped', 'quelto-sidebar-swapped']
  ];

  function storageText(value) {
    if (value === true) return '1';
    if (value === false) return '0';
    return String(value);
  }

  try {
    KEYS.forEach(function (pair) {
      var value = settings[pair[0]];
      if (value === null || value === undefined) return;
      if (localStorage.getItem(pair[1]) === null) localStorage.setItem(pair[1], storageText(value));
    });
  } catch (e) { /* storage unavailable (opaque origin): the page runs on its defaults */ }

  function post(patch) {
    return fetch('/_ui/settings', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(patch)
    }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.json();
    }).then(function (answer) {
      if (!answer || answer.ok !== true) throw new Error((answer && answer.error) || 'not ok');
      return answer;
    });
  }

  function retryOnce(patch) {
    return new Promise(function (resolve) { setTimeout(resolve, 300); }).then(function () { return post(patch); });
  }

  // Updates the page's copy first (null deletes a key), then saves; one retry after 300 ms.
  window.__mdUiPersist = function (patch) {
    var current = window.__mdUiSettings || (window.__mdUiSettings = {});
    Object.keys(patch).forEach(function (key) {
      if (patch[key] === null) delete current[key];
      else current[key] = patch[key];
    });
    if (window.__mdExportStatic) return Promise.resolve(false);
    return post(patch).catch(function () { return retryOnce(patch); }).then(function () { return true; }, function (error) {
      if (typeof window.__mdUiSaveError === 'function') window.__mdUiSaveError(error);
      return false;
    });
  };
})();
