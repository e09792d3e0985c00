// The on-demand engines as the loaders and the settings panel see them: an engine's status, its
// download (one per engine at a time, its progress fed by GET /_engines/progress every 300 ms to
// everyone watching), the download offer with its progress bar, turning the offer off and on, and
// loading the engine's files from the cache routes. An offer turned back on shows again on a page
// that still waits for its engine; an engine whose cached files fail to load is offered again, and
// that download fetches every file anew. An exported page has no server: its engines are the
// website's files the page links itself, ready once their script has run.
(function () {
  'use strict';
  if (window.__mdEngines) return;

  function dark() {
    var theme = document.documentElement.getAttribute('data-theme');
    if (theme === 'dark' || theme === 'light') return theme === 'dark';
    return !!(window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
  }

  if (window.__mdExportStatic) {
    // engine id -> the global its website script defines and the end of that script's address
    var LINKED = { highlight: ['hljs', '/static/highlight.min.js'], katex: ['katex', '/static/katex/katex.min.js'],
      mermaid: ['mermaid', '/static/mermaid.min.js'] };
    var linked = function (options) {
      var engine = LINKED[options.id];
      if (!engine) return new Promise(function () {});
      if (window[engine[0]]) return Promise.resolve(true);
      // Linked but not run (the reader is offline): the loader reports it. Not linked at all (a
      // code block without a language): nothing to draw with, nothing to report.
      var script = document.querySelector('script[src$="' + engine[1] + '"]');
      return script ? Promise.reject(new Error('could not load ' + script.src)) : new Promise(function () {});
    };
    var done = function () { return Promise.resolve(); };
    window.__mdEngines = {
      ready: linked, use: function (options, start) { return linked(options).then(start); },
      loadScript: done, loadStyle: done, dark: dark
    };
    return;
  }

  var ui = window.__mdUi;
  var t = window.__t || function (key) { return key; };
  var nonce = document.currentScript ? document.currentScript.nonce : '';
  var scripts = {};
  var running = {};     // engine id -> { promise, watchers } of the download in flight
  var downloaded = {};  // engine id -> callbacks of this page waiting for the engine
  var pendingOffers = {};  // engine id -> the offer this page still waits on, shown again when turned back on
  var fresh = 0;  // downloads that replaced cached files: later loads ask past what was loaded before
  // The cache routes of each engine, fetched again past the browser's cache once an engine's files
  // were replaced (KaTeX's fonts are named by its style sheet).
  var FILES = {
    highlight: ['/_static/highlight.min.js', '/_static/highlight.min.css', '/_static/highlight-dark.min.css'],
    mermaid: ['/_static/mermaid.min.js'],
    katex: ['/_static/katex.min.js', '/_static/katex.min.css'],
    markmap: ['/_static/markmap/d3.min.js', '/_static/markmap/markmap-view.min.js', '/_static/markmap/markmap-lib.min.js'],
    visimer: ['/_static/visimer/core.js', '/_static/visimer/dom.js']
  };
  var closedOffers = {};   // engine id -> the promise of an offer the user closed: not shown again on this page
  // The split view's preview frame shows its offers in the page around it (see `place`).
  var host = framedBy();

  function framedBy() {
    if (window === window.top) return null;
    try { return window.parent.__mdEngines || null; } catch (e) { return null; }
  }

  function json(response) {
    if (!response.ok && response.status !== 502 && response.status !== 500) throw new Error('HTTP ' + response.status);
    return response.json();
  }

  function status(id) {
    return fetch('/_' + id + '/status', { cache: 'no-store' }).then(json);
  }

  // Turns the engine's offer off, or (dismissed false) on again.
  function dismiss(id, dismissed) {
    var body = { engine: id };
    if (dismissed === false) body.dismissed = false;
    return fetch('/_engine/dismiss', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body)
    }).then(json).then(function (reply) {
      if (!reply.ok) throw new Error(reply.error || t('common.unknownError'));
      if (dismissed === false) delete closedOffers[id];  // turned back on: the user wants it offered
      if (dismissed === false && pendingOffers[id]) offer(pendingOffers[id]);
      return reply;
    });
  }

  // The completed share of an entry: whole files before the one in work, plus that file's part.
  function fraction(entry) {
    var count = entry.file_count || 1;
    var part = entry.total > 0 ? Math.min(entry.received / entry.total, 1) : 0;
    return Math.min((Math.max(entry.file_index - 1, 0) + part) / count, 1);
  }

  // Polls the engine's progress until `finished` says so; each entry goes to onEntry.
  function watch(id, onEntry, finished) {
    return new Promise(function (resolve) {
      function poll() {
        fetch('/_engines/progress', { cache: 'no-store' }).then(json).then(function (all) {
          var entry = all.engines && all.engines[id];
          if (entry) onEntry(entry);
          if (finished(entry)) resolve(entry); else setTimeout(poll, 300);
        }, function () { if (finished(null)) resolve(null); else setTimeout(poll, 300); });
      }
      poll();
    });
  }

  // Resolves once a download of the engine finishes in this page, whoever started it.
  function whenDownloaded(id) {
    return new Promise(function (resolve) { (downloaded[id] = downloaded[id] || []).push(resolve); });
  }

  // Does something on this page wait for the engine (an offer, or a loader whose offer is off)?
  function wanted(id) {
    return !!(downloaded[id] && downloaded[id].length);
  }

  function settle(id) {
    var waiting = downloaded[id] || [];
    delete downloaded[id];
    waiting.forEach(function (resolve) { resolve(); });
  }

  // The browser's copies of the engine's files give way to the files now in the cache, for this
  // page and every page opened later: after any download, since one without `refresh` replaces
  // files the server found damaged too (KaTeX's fonts).
  function reloadFiles(id) {
    fresh += 1;
    (FILES[id] || []).forEach(function (url) { delete scripts[url]; });
    var again = function (url) { return fetch(url, { cache: 'reload' }); };
    return Promise.all((FILES[id] || []).map(function (url) {
      return again(url).then(function (response) {
        if (!/\.css$/.test(url)) return null;
        return response.text().then(function (sheet) {
          var fonts = sheet.match(/\/_static\/katex\/fonts\/[^)'"\s]+/g) || [];
          return Promise.all(fonts.map(again));
        });
      });
    })).catch(function () { /* a copy left stale shows as a failed load and is offered again */ });
  }

  // POSTs the download and reports its progress to onProgress(share, entry); resolves when the
  // engine's files are all there (KaTeX fetches its fonts after its reply), to true when something
  // on this page was waiting for the engine and now has it; rejects with the error text. A second
  // call while the engine downloads joins the download in flight. `refresh` fetches the files the
  // cache holds again (a damaged cache).
  function download(id, onProgress, refresh) {
    var run = running[id];
    if (!run) {
      run = running[id] = { watchers: [] };
      var replied = false;
      var target = '/_' + id + '/download' + (refresh ? '?refresh=1' : '');
      var request = fetch(target, { method: 'POST' }).then(json).then(function (reply) {
        replied = true;
        if (!reply.ok) throw new Error(reply.error || t('common.unknownError'));
        return reply;
      }, function (error) { replied = true; throw error; });
      var progress = watch(id, function (entry) {
        run.watchers.forEach(function (watcher) { watcher(fraction(entry), entry); });
      }, function (entry) {
        return replied && (!entry || entry.phase === 'done' || entry.phase === 'error');
      });
      run.promise = request.then(function () { return progress; }).then(function () {
        return reloadFiles(id);
      }).then(function () {
        delete running[id];
        run.watchers.forEach(function (watcher) { watcher(1, null); });
        var waited = wanted(id);
        settle(id);
        return waited;
      }, function (error) {
        delete running[id];
        run.watchers = [];  // the failure is the last word: no later progress report replaces it
        throw error;
      });
    }
    if (onProgress) run.watchers.push(onProgress);
    return run.promise;
  }

  function fresher(url) { return fresh ? url + '?r=' + fresh : url; }

  // Loads the script once; `provides`, when given, is the global the script must define (a file that
  // is no script runs without defining it).
  function loadScript(src, provides) {
    if (!scripts[src]) {
      scripts[src] = new Promise(function (resolve, reject) {
        var script = document.createElement('script');
        if (nonce) script.nonce = nonce;
        script.src = fresher(src);
        function failed() { delete scripts[src]; reject(new Error('could not load ' + src)); }
        script.onload = function () { if (provides && !window[provides]) failed(); else resolve(); };
        script.onerror = failed;
        document.head.appendChild(script);
      });
    }
    return scripts[src];
  }

  // Rejects when the sheet cannot be loaded or holds no rule (a page that is no style sheet).
  function loadStyle(href, id) {
    href = fresher(href);
    var link = id ? document.getElementById(id) : null;
    if (link && link.getAttribute('href') === href) return Promise.resolve();
    return new Promise(function (resolve, reject) {
      if (!link) {
        link = document.createElement('link');
        link.rel = 'stylesheet';
        if (id) link.id = id;
        document.head.appendChild(link);
      }
      link.onload = function () {
        if (link.sheet && link.sheet.cssRules.length) resolve(); else reject(new Error('could not load ' + href));
      };
      link.onerror = function () { reject(new Error('could not load ' + href)); };
      link.href = href;
    });
  }

  // ---- the offer: one card per engine in a corner of the page ----
  function style() {
    if (document.getElementById('__md_engine_style')) return;
    var sheet = ui.el('style');
    sheet.id = '__md_engine_style';
    sheet.textContent =
      '#__md_engine_offers{position:fixed;right:16px;bottom:16px;z-index:2147483000;display:flex;flex-direction:column;gap:8px;max-width:340px}' +
      'body:has(>#__md_wordcount) #__md_engine_offers{bottom:46px}' +
      '#__md_engine_offers.__md_engine_docked{position:static;max-width:none;flex:0 0 auto;gap:6px;padding:6px 8px;' +
      'border-bottom:1px solid rgba(128,128,128,.35)}' +
      '.__md_engine_docked .__md_engine_offer{box-shadow:none;padding:8px 12px}' +
      '.__md_engine_offer{background:var(--md-bg,#fff);color:var(--md-text,#222);border:1px solid rgba(128,128,128,.35);border-radius:8px;' +
      'box-shadow:0 4px 18px rgba(0,0,0,.18);padding:12px 14px;font:13px/1.45 system-ui,sans-serif}' +
      '.__md_engine_offer h3{margin:0 0 4px;font-size:14px}.__md_engine_offer p{margin:0 0 10px}' +
      '.__md_engine_buttons{display:flex;gap:8px;flex-wrap:wrap}.__md_engine_buttons button{cursor:pointer;border-radius:5px;' +
      'border:1px solid rgba(128,128,128,.45);background:transparent;color:inherit;padding:4px 10px;font:inherit}' +
      '.__md_engine_buttons button.__md_primary{background:#2563eb;border-color:#2563eb;color:#fff}' +
      '.__md_engine_bar{height:6px;border-radius:3px;background:rgba(128,128,128,.25);overflow:hidden;margin:6px 0 4px}' +
      '.__md_engine_bar>div{height:100%;width:0;background:#2563eb;transition:width .2s}' +
      '.__md_engine_error{color:#c62828}' +
      '.__md_engine_detail{margin:0 0 10px;font-size:12px}.__md_engine_detail summary{cursor:pointer}' +
      '.__md_engine_detail div{white-space:pre-wrap;word-break:break-all;opacity:.8}';
    document.head.appendChild(sheet);
  }

  // The offers stand in a corner of the page, above the word count. In the split view they stand at
  // the top of its preview pane instead, moving the preview down: over the page they would cover
  // the editor or the preview.
  var box = null;

  function offers() {
    if (!box) {
      box = ui.el('div');
      box.id = '__md_engine_offers';
      new MutationObserver(place).observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
    }
    place();
    return box;
  }

  function place() {
    var pane = document.documentElement.classList.contains('__md_split_on') ? document.getElementById('__md_split_preview') : null;
    box.classList.toggle('__md_engine_docked', !!pane);
    if (pane && box.parentNode !== pane) pane.insertBefore(box, pane.firstChild);
    else if (!pane && box.parentNode !== document.body) document.body.appendChild(box);
  }

  // options: id, titleKey, descKey, size, actionKey, doneKey, progressKey, start (download at once, the
  // user having said yes elsewhere), done (called when the card's download has finished, for a
  // loader that tells the end itself). Resolves once the engine is downloaded; stays pending when
  // the user closes or turns off the offer. A failed download shows its reason, and the sources it
  // tried as its detail.
  function offer(options) {
    if (host) return host.offer(options);
    // A closed offer stays closed, unless the user asks for the engine (`start`).
    if (closedOffers[options.id] && !options.start) return closedOffers[options.id];
    style();
    var existing = document.getElementById('__md_engine_offer_' + options.id);
    if (existing) return existing.__mdOffer;
    pendingOffers[options.id] = options;
    var card = ui.el('div', '__md_engine_offer');
    card.id = '__md_engine_offer_' + options.id;
    card.setAttribute('role', 'dialog');
    card.appendChild(ui.el('h3', '', t(options.titleKey)));
    var text = ui.el('p', '', t(options.descKey, { size: options.size }));
    card.appendChild(text);
    var bar = ui.progressBar('__md_engine_bar');
    card.appendChild(bar.node);
    var detail = null;
    var buttons = ui.el('div', '__md_engine_buttons');
    var get = ui.el('button', '__md_primary', t(options.actionKey));
    var never = ui.el('button', '', t('common.dontRemind'));
    var close = ui.el('button', '', t('common.close'));
    get.type = never.type = close.type = 'button';
    buttons.appendChild(get);
    buttons.appendChild(never);
    buttons.appendChild(close);
    card.appendChild(buttons);
    offers().appendChild(card);
    function remove() { if (card.parentNode) card.parentNode.removeChild(card); }
    card.__mdOffer = new Promise(function (resolve) {
      // A download started elsewhere (the settings panel) serves this offer too.
      whenDownloaded(options.id).then(function () {
        delete pendingOffers[options.id];
        remove();
        resolve();
      });
      close.addEventListener('click', function () {
        closedOffers[options.id] = card.__mdOffer;
        remove();
      });
      never.addEventListener('click', function () {
        remove();
        dismiss(options.id).catch(function () { /* the offer comes back next time */ });
      });
      function showDetail(lines) {
        if (detail) card.removeChild(detail);
        detail = null;
        if (!lines) return;
        detail = ui.el('details', '__md_engine_detail');
        detail.appendChild(ui.el('summary', '', t('common.details')));
        detail.appendChild(ui.el('div', '', lines));
        card.insertBefore(detail, buttons);
      }
      function begin() {
        get.disabled = never.disabled = true;
        bar.set(0);
        text.className = '';
        showDetail('');
        var progressKey = options.progressKey || 'highlight.downloading';
        download(options.id, function (share) {
          var percent = Math.round(share * 100);
          bar.set(percent);
          text.textContent = t(progressKey, { percent: percent });
        }, options.refresh).then(function () {
          if (options.doneKey) ui.toast(t(options.doneKey));
          if (options.done) options.done();
        }, function (error) {
          get.disabled = never.disabled = false;
          get.textContent = t('common.retry');
          text.className = '__md_engine_error';
          text.textContent = t('common.downloadFailed', { msg: ui.errorText(error.message) });
          showDetail(ui.errorDetail(error.message));
        });
      }
      get.addEventListener('click', begin);
      if (options.start) begin();
    });
    return card.__mdOffer;
  }

  // The engine ready to use: at once when cached, after the offer when the user takes it; when the
  // offer is turned off, only once the engine is downloaded some other way (the settings panel).
  function ready(options) {
    if (host) return host.ready(options);
    return status(options.id).then(function (state) {
      if (state.cached) return true;
      if (state.dismissed) {
        pendingOffers[options.id] = options;
        return whenDownloaded(options.id).then(function () {
          delete pendingOffers[options.id];
          return true;
        });
      }
      return offer(options).then(function () { return true; });
    });
  }

  // The cached engine's files failed to load: offered again (while its offer is on), and taken, its
  // files are fetched anew. Resolves once they are.
  function repair(options) {
    return status(options.id).then(function (state) {
      if (state.dismissed) {
        pendingOffers[options.id] = options;
        return whenDownloaded(options.id).then(function () { delete pendingOffers[options.id]; });
      }
      var again = {};
      Object.keys(options).forEach(function (key) { again[key] = options[key]; });
      again.descKey = 'common.engineDamaged';
      again.refresh = true;
      return offer(again);
    });
  }

  // The engine ready and started: `start` loads it and resolves to it. When the cached files fail
  // to load, the engine is offered again and started once more after its files were replaced.
  function use(options, start) {
    return ready(options).then(function () {
      return start().catch(function () { return repair(options).then(start); });
    });
  }

  window.__mdEngines = {
    status: status, download: download, dismiss: dismiss, offer: offer, ready: ready, repair: repair, use: use,
    fraction: fraction, loadScript: loadScript, loadStyle: loadStyle, dark: dark
  };
})();
