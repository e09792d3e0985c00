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

  // Whatever prints the page (the PDF export, the print dialog, a fallback of either), the paper gets
  // a title of its own and tables that fit it; the screen gets its own back once the page is printed.

  // The paper's title (a PDF keeps it as its title, the print dialog proposes it as the file name):
  // the document's first top-level heading, else its file name without the extension; never the
  // window's title, which may be the whole path.
  function paperTitle() {
    var heading = Array.prototype.find.call(document.querySelectorAll('h1'), function (h1) {
      return !h1.closest('[id^="__md_"]');
    });
    var text = heading ? heading.textContent.replace(/\s+/g, ' ').trim() : '';
    if (text) return text;
    var name = String(window.__mdDocPath || '').split(/[\\/]/).pop();
    return name.replace(/\.[^.]*$/, '') || document.title;
  }

  // A table wider than the paper is printed smaller, down to half its size (the print rules read
  // --md-print-zoom); past that its cells wrap. The paper is A4 or Letter, less its margins.
  var PAPER_WIDTH = 700;  // CSS pixels
  function documentTables() {
    return Array.prototype.filter.call(document.querySelectorAll('table'), function (table) {
      return !table.closest('[id^="__md_"]');
    });
  }

  var screenTitle = null;
  window.addEventListener('beforeprint', function () {
    documentTables().forEach(function (table) {
      var width = table.scrollWidth;
      if (width > PAPER_WIDTH) table.style.setProperty('--md-print-zoom', String(Math.max(0.5, PAPER_WIDTH / width)));
    });
    screenTitle = document.title;
    document.title = paperTitle();
  });
  window.addEventListener('afterprint', function () {
    documentTables().forEach(function (table) { table.style.removeProperty('--md-print-zoom'); });
    if (screenTitle !== null) document.title = screenTitle;
    screenTitle = null;
    if (printing) endPrint();
  });

  // The page's own print, through the browser's print dialog.
  function printPage() {
    preparePrint().then(function () { window.print(); });
  }

  function exportPdf() {
    if (!window.ipc) { printPage(); return; }  // outside the application the page prints itself
    toast(t('common.processing'));
    // The print canvas is always white, whatever the theme shows.
    preparePrint().then(function () { post('export-pdf:rgb(255,255,255)'); });
  }

  // The host's answer to an export: ok with the written path, or the failure's message; or that it
  // was called off in its Save As dialog.
  window.__mdExportPdfDone = function (ok, path, error, cancelled) {
    endPrint();
    if (cancelled) return;
    if (ok) toast(t('exportPdf.success', { path: path }), 'success');
    else toast(t('exportPdf.failed', { msg: ui.errorText(error) || t('common.unknownError') }), 'error');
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
