// Printing, PDF export through the host, and the standalone HTML export.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var t = ui.t;
  var post = ui.post;
  var toast = ui.toast;
  var stored = ui.stored;
  var root = document.documentElement;

  // A large document's page holds only what is near the screen: the paper gets the whole body, put in
  // before the print starts and given back after it.
  function windowed() { return window.__mdWindowed && window.__mdWindowed.holdAll ? window.__mdWindowed : null; }

  var printing = false;
  function preparePrint() {
    ui.closeMenus();
    printing = true;
    root.classList.add('__md_printing');
    return windowed() ? windowed().holdAll() : Promise.resolve();
  }
  function endPrint() {
    printing = false;
    root.classList.remove('__md_printing');
    if (windowed()) windowed().letGo();
  }
  window.addEventListener('afterprint', function () { if (printing) endPrint(); });

  function printPage() {
    preparePrint().then(function () { window.print(); });
  }

  function exportPdf() {
    if (!window.ipc) { printPage(); return; }  // outside the application the page prints itself
    toast(t('common.processing'));
    // The print canvas is always white, whatever the theme shows.
    preparePrint().then(function () { post('export-pdf:rgb(255,255,255)'); });
  }

  // The host's answer to an export: ok with the written path, or the failure's message.
  window.__mdExportPdfDone = function (ok, path, error) {
    endPrint();
    if (ok) toast(t('exportPdf.success', { path: path }), 'success');
    else toast(t('exportPdf.failed', { msg: error || t('common.unknownError') }), 'error');
  };

  // ---- standalone HTML export ----
  // The page as the reader sees it now: its theme, colour scheme, corners and custom schemes.
  function exportPrefs() {
    var prefs = { theme: root.getAttribute('data-theme') || '' };
    [['color_scheme', 'quelto-color-scheme'], ['corner_style', 'quelto-corner-style'],
      ['custom_schemes', 'quelto-custom-schemes']].forEach(function (entry) {
      var value = stored(entry[1]);
      if (value !== null) prefs[entry[0]] = value;
    });
    return prefs;
  }

  function exportHtml() {
    ui.closeMenus();
    toast(t('common.processing'));
    fetch('/_export_html', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(exportPrefs())
    }).then(function (response) {
      return response.json().catch(function () { return { ok: false, error: 'HTTP ' + response.status }; });
    }).then(function (answer) {
      if (answer.ok && answer.cancelled) return;
      if (answer.ok) toast(t('exportHtml.success', { path: answer.path }), 'success');
      else toast(t('exportHtml.failed', { msg: ui.errorText(answer.error) || t('common.unknownError') }), 'error');
    }, function (failure) {
      toast(t('exportHtml.failed', { msg: String((failure && failure.message) || failure) }), 'error');
    });
  }
  // An exported page has no server to export from.
  if (!window.__mdExportStatic) window.__mdExportHtml = exportHtml;

  ui.exportPdf = exportPdf;
  ui.printPage = printPage;
})();
