// Loads the editing, settings and mind-map scripts and the engine loaders only when the page first
// needs them: a key binding, the context menu, an idle moment after load, or content that asks for an
// engine after an in-place refresh. Enters live editing once per session when the shell asks for it.
(function () {
  'use strict';
  var VERSION = '{{VERSION}}';
  window.__mdEditJsVersion = VERSION;
  if (window.__mdExportStatic) return;  // an exported page has no server to load from
  var loads = {};

  // One request per script for the life of the page; resolves once the script has run.
  function load(name) {
    if (!loads[name]) {
      loads[name] = new Promise(function (resolve, reject) {
        var script = document.createElement('script');
        script.src = '/_editjs/' + name + '.js?v=' + encodeURIComponent(VERSION);
        script.async = true;
        script.onload = function () { resolve(true); };
        script.onerror = function () { delete loads[name]; reject(new Error('could not load ' + name)); };
        document.head.appendChild(script);
      });
    }
    return loads[name];
  }
  // The editing modes work on the whole document: a large page first takes its later part in.
  window.__mdLoadEditJs = function () {
    return (window.__mdBodyComplete || Promise.resolve(true)).then(function () { return load('edit'); });
  };
  window.__mdLoadSettingsJs = function () { return load('settings'); };
  window.__mdLoadMindmapJs = function () { return load('mindmap'); };
  // Until the viewer is loaded its entry point loads it and hands over.
  var openMindmap = function () {
    load('mindmap').then(function () {
      if (window.__mdOpenMindmap !== openMindmap) window.__mdOpenMindmap();
    }, function () {});
  };
  if (!window.__mdOpenMindmap) window.__mdOpenMindmap = openMindmap;
  // So does the settings panel's, so the context menu offers the panel from the start.
  var openSettings = function () {
    load('settings').then(function () {
      if (window.__mdOpenSettings !== openSettings) window.__mdOpenSettings();
    }, function () {});
  };
  if (!window.__mdOpenSettings) window.__mdOpenSettings = openSettings;

  function call(hook, argument) {
    if (typeof window[hook] === 'function') window[hook](argument);
  }

  // ---- engines wanted by content that arrived after the page was assembled ----
  var ENGINES = [
    { name: 'mermaid', selector: '.language-mermaid' },
    { name: 'katex', selector: 'x-equation' },
    { name: 'highlight', selector: 'pre code' }
  ];
  ENGINES.forEach(function (engine) { engine.present = !!document.querySelector(engine.selector); });  // placed with the page
  function loadEngine(engine) {
    engine.present = true;
    return load(engine.name).catch(function (error) {
      engine.present = false;
      throw error;
    });
  }
  window.addEventListener('md-content-updated', function (event) {
    ENGINES.forEach(function (engine) {
      if (engine.present || !window.__mdUi.updated(event, engine.selector).length) return;
      loadEngine(engine).catch(function () {});
    });
  });
  // A view of the page other than the document (the in-place editor's live diagram) asks for an
  // engine's loader by name; resolves once it is on the page.
  window.__mdLoadEngineJs = function (name) {
    var engine = ENGINES.filter(function (candidate) { return candidate.name === name; })[0];
    if (!engine) return Promise.reject(new Error('no engine ' + name));
    if (loads[name]) return loads[name];
    return engine.present ? Promise.resolve(true) : loadEngine(engine);
  };

  function enterEditing(entry, line) {
    return window.__mdLoadEditJs().then(function () { call(entry, line); }, function () {});
  }

  // ---- key bindings (read through the common UI, which knows the stored ones and the defaults) ----
  var ui = window.__mdUi;
  document.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || event.repeat || window.__mdNewTabHost || !ui) return;
    if (ui.matches(ui.binding('liveEdit'), event)) {
      event.preventDefault();
      enterEditing('__mdEnterLiveEdit');
    } else if (ui.matches(ui.binding('dualEdit'), event)) {
      event.preventDefault();
      enterEditing('__mdEnterSplitEdit');
    } else if (ui.matches(ui.binding('settings'), event)) {
      event.preventDefault();
      window.__mdOpenSettings();
    }
  });

  // The context menu offers editing: have the bundle ready by the time an entry is chosen.
  document.addEventListener('contextmenu', function () { load('edit').catch(function () {}); }, { passive: true });

  window.addEventListener('load', function () {
    var idle = window.requestIdleCallback || function (fn) { return setTimeout(fn, 1500); };
    idle(function () { load('edit').catch(function () {}); }, { timeout: 5000 });
    // The settings panel's script too, so that the first Ctrl+, waits only for the panel's answers.
    idle(function () { load('settings').catch(function () {}); }, { timeout: 8000 });
  });

  // ---- live editing asked for by the shell, once per session of this tab ----
  var auto = Number(window.__mdAutoLiveEdit) || 0;
  if (auto !== 0 && !window.__mdNewTabHost) {
    var key = '__md_auto_live_' + String(window.__MD_TAB || 0);
    var done = false;
    try { done = sessionStorage.getItem(key) === '1'; sessionStorage.setItem(key, '1'); } catch (e) { /* storage unavailable */ }
    if (!done) enterEditing('__mdEnterLiveEdit', auto > 1 ? auto : undefined);
  }
})();
