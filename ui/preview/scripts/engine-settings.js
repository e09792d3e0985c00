// The engines section of the settings panel: the six engines in catalogue order with their state
// (ready, not downloaded, offer turned off), a download with its progress for an engine not cached
// (for a cached one, a download of every file again, which repairs a damaged cache), and turning a
// dismissed offer back on. Downloads go through the page's engine code (window.__mdEngines),
// so an offer card waiting on this page takes the engine as soon as it is here. The panel calls
// window.__mdSettingsEngines with its controls.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;
  var el = ui.el;
  var label = ui.label;
  var t = ui.t;

  var NAMES = {
    highlight: 'settings.engineNameHighlight', pele: 'settings.engineNamePele', mermaid: 'settings.engineNameMermaid',
    katex: 'settings.engineNameKatex', markmap: 'settings.engineNameMarkmap', visimer: 'settings.engineNameVisimer'
  };
  // Pele has no public package to fetch, and no page draws with it.
  var NOT_OFFERED = ['pele'];

  function kilobytes(bytes) { return Math.max(1, Math.round(bytes / 1024)) + ' KB'; }

  function progressText(entry) {
    if (!entry || !entry.file) return '';
    return t('settings.engineDownloadingFile', {
      file: entry.file, received: kilobytes(entry.received), total: entry.total ? kilobytes(entry.total) : '?'
    });
  }

  function stateKey(engine) {
    if (engine.cached) return 'settings.engineReady';
    return engine.dismissed ? 'settings.engineDismissed' : 'settings.engineNotDownloaded';
  }

  // One engine's row; `redraw` lists the engines again after a change.
  function engineRow(engine, kit, redraw) {
    var engines = window.__mdEngines;
    var line = el('div', '__md_set_row __md_engine_row');
    line.setAttribute('data-engine', engine.id);
    var text = el('div', '__md_set_text');
    text.appendChild(label(el('span', '__md_set_label'), NAMES[engine.id] || engine.id));
    var state = label(el('span', '__md_set_hint __md_engine_state'), stateKey(engine));
    text.appendChild(state);
    line.appendChild(text);
    var tools = [];
    var offered = NOT_OFFERED.indexOf(engine.id) < 0;
    if (!offered) {
      state.textContent += ' \u00b7 ' + t('settings.engineNotOffered');
    } else if (engines) {
      var bar = el('div', '__md_engine_bar');
      var fill = el('div');
      bar.appendChild(fill);
      bar.hidden = true;
      var file = el('span', '__md_set_hint __md_engine_file');
      text.appendChild(bar);
      text.appendChild(file);
      var get = kit.actionButton(engine.cached ? 'settings.engineRedownload' : 'settings.engineDownload', function () {
        get.hidden = true;  // the bar takes its place until the list is drawn again
        bar.hidden = false;
        line.setAttribute('data-downloading', '1');
        engines.download(engine.id, function (share, entry) {
          var percent = Math.round(share * 100);
          fill.style.width = percent + '%';
          state.textContent = t('settings.engineDownloading', { percent: percent });
          if (entry) file.textContent = progressText(entry);
        }, engine.cached).then(function (usedNow) {
          ui.toast(t(usedNow ? 'settings.engineDoneToast' : 'settings.engineDoneToastLazy', { name: t(NAMES[engine.id]) }));
        }, function (error) {
          ui.toast(t('common.downloadFailed', { msg: ui.errorText(error.message) }), 'error');
        }).then(redraw);
      });
      get.setAttribute('data-action', engine.cached ? 'redownload' : 'download');
      tools.push(get);
    }
    if (engine.dismissed) {
      var restore = kit.actionButton('settings.engineRestorePrompt', function () {
        restore.disabled = true;
        engines.dismiss(engine.id, false).then(null, kit.failed).then(redraw);
      });
      restore.setAttribute('data-action', 'restore');
      if (!engines) restore.disabled = true;
      tools.push(restore);
    }
    line.appendChild(kit.group(tools));
    return line;
  }

  window.__mdSettingsEngines = function (kit) {
    var box = kit.section('settings.engines', [label(el('div', '__md_set_hint'), 'settings.enginesHint')]);
    var list = el('div', '__md_engine_list');
    list.setAttribute('aria-label', t('settings.enginesManage'));
    box.appendChild(list);
    function draw() {
      return fetch('/_engines', { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
        if (answer.error || !Array.isArray(answer.engines)) throw new Error(answer.error || 'bad-response');
        list.textContent = '';
        answer.engines.forEach(function (engine) { list.appendChild(engineRow(engine, kit, draw)); });
        list.setAttribute('data-ready', '1');
      }).catch(kit.failed);
    }
    draw();
    return box;
  };
})();
