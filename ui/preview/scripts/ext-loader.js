// The extension loader: runs every enabled extension of window.__mdExts, one after another, each with
// its own SDK object `quelto`. An extension's entry comes from its file route as a script that the
// server wraps into a call of window.__mdExtRun; the script element carries this page's nonce, so
// extensions run without 'unsafe-eval'. Every SDK call resolves to a reply with `ok` and never throws;
// an extension that fails is reported and the next one still loads.
(function () {
  'use strict';
  if (window.__mdExportStatic) return;
  var nonce = document.currentScript ? document.currentScript.nonce : '';

  var inFrame;
  try { inFrame = window.top !== window; } catch (e) { inFrame = true; }

  // ---- page hooks shared by every extension ----
  var renderHooks = [];
  var themeHooks = [];
  var firstRenderDone = false;
  var dark = isDark();

  function isDark() { return document.documentElement.getAttribute('data-theme') === 'dark'; }

  // Each hook carries the id of the extension that registered it.
  function runGuarded(hooks, argument) {
    hooks.forEach(function (hook) {
      try { hook(argument); } catch (error) { report(hook.__mdExtId, error); }
    });
  }

  function firstRender() {
    if (firstRenderDone) return;
    firstRenderDone = true;
    runGuarded(renderHooks, []);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', firstRender);
  else firstRender();

  window.__mdReprocess = Array.isArray(window.__mdReprocess) ? window.__mdReprocess : [];
  window.__mdReprocess.push(function (nodes) { runGuarded(renderHooks, nodes || []); });

  new MutationObserver(function () {
    var now = isDark();
    if (now === dark) return;
    dark = now;
    runGuarded(themeHooks, dark);
  }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });

  // ---- talking to the host ----
  function api(id, op, fields) {
    var body = { op: op, id: id };
    Object.keys(fields || {}).forEach(function (key) { body[key] = fields[key]; });
    return fetch('/_ext/api', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
      .then(function (response) {
        return response.json().catch(function () { return { ok: false, error: 'bad-response' }; });
      }, function (error) { return { ok: false, error: messageOf(error) }; });
  }

  function messageOf(error) { return error && error.message ? error.message : String(error); }

  // The page's notices know "success" and "error"; an extension's "ok" is a success.
  function toast(text, level) {
    if (typeof window.__mdToast === 'function') window.__mdToast(text, level === 'ok' ? 'success' : level);
  }

  function report(id, error) {
    var text = error && (error.stack || error.message) || String(error);
    console.error('[ext:' + id + ']', text);
    api(id, 'report_error', { text: text });
    toast('[ext] ' + id + ': ' + messageOf(error), 'error');
  }

  // ---- the SDK ----
  function joinPath() {
    var joined = '';
    Array.prototype.forEach.call(arguments, function (part) {
      if (part === null || part === undefined || part === '') return;
      part = String(part);
      joined = joined === '' ? part : joined.replace(/[\\/]+$/, '') + '/' + part.replace(/^[\\/]+/, '');
    });
    return joined;
  }

  function toolbarGroup() {
    return document.getElementById('__md_tb_controls') || document.getElementById('__md_tb_buttons');
  }

  function placeButton(button) {
    var host = document.getElementById('__md_tb_exts');
    if (!host) {
      var group = toolbarGroup();
      if (!group) return false;
      host = document.createElement('div');
      host.id = '__md_tb_exts';
      host.className = '__md_tb_exts';
      var minimise = document.getElementById('__md_tb_min');
      if (minimise && minimise.parentNode === group) group.insertBefore(host, minimise);
      else group.appendChild(host);
    }
    host.appendChild(button);
    return true;
  }

  function addToolbarButton(ext, t, spec) {
    if (inFrame) return null;
    spec = spec || {};
    var label = spec.tooltip ? t(spec.tooltip) : ext.id;
    var button = document.createElement('button');
    button.type = 'button';
    button.className = '__md_tb_btn __md_tb_ext';
    button.tabIndex = -1;
    button.title = label;
    button.setAttribute('aria-label', label);
    button.setAttribute('data-ext', ext.id);
    var icon = document.createElement('span');
    var url = 'url("/_ext/' + encodeURIComponent(ext.id) + '/' + encodeURI(spec.icon || 'icon.svg') + '")';
    icon.style.maskImage = url;
    icon.style.webkitMaskImage = url;
    button.appendChild(icon);
    button.addEventListener('click', function (event) {
      event.preventDefault();
      event.stopPropagation();
      if (typeof spec.onClick !== 'function') return;
      try { spec.onClick(event); } catch (error) { report(ext.id, error); }
    });
    var tries = 0;
    (function place() {
      if (document.getElementById('__md_titlebar') && placeButton(button)) return;
      if (++tries > 10) return report(ext.id, new Error('titlebar not ready, toolbar button dropped'));
      setTimeout(place, 300);
    })();
    return button;
  }

  function enterEditing(line) {
    if (typeof window.__mdEnterLiveEdit === 'function') {
      window.__mdEnterLiveEdit(line > 1 ? line : undefined);
      return Promise.resolve(true);
    }
    if (typeof window.__mdLoadEditJs !== 'function') return Promise.resolve(false);
    return window.__mdLoadEditJs().then(function () {
      if (typeof window.__mdEnterLiveEdit !== 'function') return false;
      window.__mdEnterLiveEdit(line > 1 ? line : undefined);
      return true;
    }, function () { return false; });
  }

  function openDocument(ext, call, path, options) {
    if (!ext.canOpen) return Promise.resolve({ ok: false, error: 'permission-denied' });
    options = options || {};
    return call('resolve', { path: path == null ? '' : String(path) }).then(function (resolved) {
      if (!resolved.ok) return { ok: false, error: resolved.error || 'bad-path', path: path };
      if (!resolved.exists) return { ok: false, error: 'not-found', path: resolved.path };
      var target = resolved.path;
      var edit = !!options.edit;
      var wanted = Math.floor(Number(options.line) || 0);
      var line = edit && wanted > 1 ? wanted : 0;
      return fetch('/_tabs/activate', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ path: target }) }).then(function (response) {
        if (response.ok) {
          if (!edit) return { ok: true, activated: true, path: target };
          return enterEditing(line).then(function (entered) {
            return entered ? { ok: true, activated: true, path: target } : { ok: false, error: 'edit-unavailable' };
          });
        }
        if (response.status === 409) return { ok: false, error: 'opened-elsewhere', path: target };
        if (!window.ipc || typeof window.ipc.postMessage !== 'function') return { ok: false, error: 'ipc-unavailable', path: target };
        var message = line > 1 ? 'open-new-at:' + line + ':' + target : (edit ? 'open-new:' : 'open:') + target;
        window.ipc.postMessage(message);
        return { ok: true, opened: true, path: target };
      });
    }).catch(function (error) { return { ok: false, error: messageOf(error) }; });
  }

  function makeSdk(ext, texts) {
    var snapshot = Object.assign({}, ext.settings || {});
    function call(op, fields) { return api(ext.id, op, fields); }
    function text(value) { return value === null || value === undefined ? '' : String(value); }
    function t(key, values) {
      var found = Object.prototype.hasOwnProperty.call(texts, key) ? String(texts[key]) : String(key);
      Object.keys(values || {}).forEach(function (name) { found = found.split('{' + name + '}').join(String(values[name])); });
      return found;
    }
    function hook(list, callback) {
      if (typeof callback !== 'function') return;
      callback.__mdExtId = ext.id;
      list.push(callback);
      return callback;
    }
    return {
      id: ext.id,
      version: ext.version,
      manifest: ext,
      lang: function () { return window.__lang || document.documentElement.getAttribute('lang') || 'zh-CN'; },
      onReady: function (callback) {
        var run = function () { try { callback(); } catch (error) { report(ext.id, error); } };
        if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run);
        else setTimeout(run, 0);
      },
      t: t,
      toast: function (message, options) { toast(String(message), (options && options.kind) || 'ok'); },
      toolbar: { add: function (spec) { return addToolbarButton(ext, t, spec); } },
      preview: {
        onRender: function (callback) {
          if (!hook(renderHooks, callback) || !firstRenderDone) return;
          try { callback([]); } catch (error) { report(ext.id, error); }
        },
        onThemeChange: function (callback) { hook(themeHooks, callback); },
        isDark: isDark
      },
      setting: {
        get: function (key) { return snapshot[key]; },
        all: function () { return Object.assign({}, snapshot); },
        load: function () {
          return call('setting_get_all').then(function (reply) {
            if (reply.ok && reply.settings) snapshot = reply.settings;
            return Object.assign({}, snapshot);
          });
        },
        set: function (key, value) {
          snapshot[key] = value;
          return call('setting_set', { key: key, value: value === undefined ? null : value });
        }
      },
      fs: {
        join: joinPath,
        read: function (path) { return call('read', { path: text(path) }); },
        write: function (path, content) { return call('write', { path: text(path), text: text(content) }); },
        append: function (path, content) { return call('append', { path: text(path), text: text(content) }); },
        ensure: function (path, template) { return call('ensure', { path: text(path), template: text(template) }); },
        list: function (path) { return call('list_dir', { path: text(path) }); },
        exists: function (path) {
          return call('exists', { path: text(path) }).then(function (reply) { return !!(reply.ok && reply.exists); });
        }
      },
      doc: { current: function () { return call('doc_current'); } },
      wiki: {
        snapshot: function (root, path) { return call('wiki_snapshot', { root: text(root), path: text(path) }); },
        suggest: function (options) {
          options = options || {};
          return call('wiki_suggest', { root: text(options.root), path: text(options.sourcePath),
            prefix: text(options.prefix), limit: Math.max(0, Math.floor(Number(options.limit) || 0)) });
        }
      },
      pickDir: function (options) {
        var title = options && options.title != null ? String(options.title) : null;
        return call('pick_dir', { title: title }).then(function (reply) {
          if (reply.ok) return reply.path;
          if (reply.error === 'unsupported') throw new Error(reply.error);
          return null;
        });
      },
      open: function (path, options) { return openDocument(ext, call, path, options); }
    };
  }

  // ---- loading ----
  var running = {};  // id -> the SDK and the settle function of the entry being loaded

  // Called by the wrapped entry script the server answers.
  window.__mdExtRun = function (id, main) {
    var load = running[id];
    if (!load || load.ran) return;
    load.ran = true;
    try { main(load.sdk); } catch (error) { report(id, error); }
  };

  function fileUrl(ext, name) { return '/_ext/' + encodeURIComponent(ext.id) + '/' + encodeURI(name); }

  function textsOf(ext) {
    return fetch(fileUrl(ext, ext.i18n || 'i18n.json'), { cache: 'no-cache' }).then(function (response) {
      return response.ok ? response.json() : {};
    }).catch(function () { return {}; }).then(function (all) {
      var lang = window.__lang || document.documentElement.getAttribute('lang') || 'zh-CN';
      var texts = all && typeof all === 'object' ? all[lang] || all.en : null;
      return texts && typeof texts === 'object' ? texts : {};
    });
  }

  // Why an entry script did not load: the status of the same address.
  function entryFailure(url) {
    return fetch(url, { cache: 'no-cache' }).then(function (response) {
      return new Error('入口加载失败: HTTP ' + response.status);
    }, function (error) { return new Error('入口加载失败: ' + messageOf(error)); });
  }

  function runEntry(ext, sdk) {
    var entryUrl = fileUrl(ext, ext.entry || 'main.js');
    return new Promise(function (resolve) {
      var load = running[ext.id] = { sdk: sdk, ran: false };
      var script = document.createElement('script');
      var parseError = null;
      function onError(event) {
        if (event.filename && event.filename.indexOf(entryUrl) >= 0) parseError = event.error || new Error(event.message);
      }
      function done(error) {
        window.removeEventListener('error', onError);
        delete running[ext.id];
        if (error) report(ext.id, error);
        resolve();
      }
      window.addEventListener('error', onError);
      script.nonce = nonce;
      script.src = entryUrl + '?run=1';
      script.onload = function () {
        done(load.ran ? null : parseError || new Error('入口脚本未运行: ' + entryUrl));
      };
      script.onerror = function () { entryFailure(entryUrl).then(done); };
      document.head.appendChild(script);
    });
  }

  function loadOne(ext) {
    if (!ext || typeof ext.id !== 'string') return Promise.resolve();
    return textsOf(ext).then(function (texts) { return runEntry(ext, makeSdk(ext, texts)); })
      .catch(function (error) { report(ext.id, error); });
  }

  function loadAll(list) {
    var exts = Array.isArray(list) ? list : [];
    if (inFrame) {
      exts = exts.filter(function (ext) {
        var surfaces = ext && ext.permissions && Array.isArray(ext.permissions.ui) ? ext.permissions.ui : [];
        return surfaces.indexOf('preview') >= 0;
      });
    }
    return exts.reduce(function (previous, ext) {
      return previous.then(function () { return loadOne(ext); });
    }, Promise.resolve());
  }

  window.__mdExtLoadNow = function (list) {
    if (Array.isArray(list)) window.__mdExts = list;
    return loadAll(window.__mdExts);
  };
  window.__mdExtReload = function () { location.reload(); };

  loadAll(window.__mdExts);
})();
