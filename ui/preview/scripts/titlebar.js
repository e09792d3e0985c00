// The title bar and the tab strip: window buttons, dragging, the tabs and their menu, kept in step
// with the native window through the hooks it calls and the page events of the tab.
(function () {
  'use strict';
  var root = document.documentElement;
  var bar = document.getElementById('__md_titlebar');
  if (!bar) return;  // a page without the chrome skeleton (the stand-alone output file) has no window to steer
  var strip = document.getElementById('__md_tabstrip');
  var icons = window.__mdTitlebarIcons || {};
  var lastTabs = null;

  function post(message) {
    if (window.ipc) window.ipc.postMessage(message);
  }

  function byId(id) { return document.getElementById(id); }

  // ---- window buttons ----
  function setButton(id, icon, labelKey, pressed) {
    var el = byId(id);
    if (!el) return;
    if (icon && icons[icon]) el.innerHTML = icons[icon];
    if (window.__mdTranslated) window.__mdTranslated(el, 'title', labelKey);
    if (pressed !== undefined) el.setAttribute('aria-pressed', pressed ? 'true' : 'false');
  }

  window.__mdTitlebarSetMaximized = function (on) {
    window.__mdMaximized = !!on;
    setButton('__md_tb_max', on ? 'restore' : 'max', on ? 'titlebar.restore' : 'titlebar.maximize');
  };
  window.__mdTitlebarSetAlwaysOnTop = function (on) {
    window.__mdAlwaysOnTop = !!on;
    setButton('__md_tb_pin', null, on ? 'titlebar.alwaysOnTopOff' : 'titlebar.alwaysOnTop', !!on);
  };
  window.__mdTitlebarSetFullscreen = function (on) {
    root.classList.toggle('__md_fullscreen', !!on);
  };
  window.__mdTitlebarSetTitle = function (title) {
    window.__mdTitle = String(title);
    var el = byId('__md_tb_title');
    if (el) el.textContent = window.__mdTitle;
    document.title = window.__mdTitle;
  };
  window.__mdTitlebarSetAlwaysOnTop(!!window.__mdAlwaysOnTop);

  var clicks = { __md_tb_min: 'titlebar:min', __md_tb_max: 'titlebar:max', __md_tb_close: 'titlebar:close', __md_tb_pin: 'titlebar:pin' };
  Object.keys(clicks).forEach(function (id) {
    var el = byId(id);
    if (el) el.addEventListener('click', function () { post(clicks[id]); });
  });

  var drag = byId('__md_tb_drag');
  if (drag) {
    drag.addEventListener('mousedown', function (event) {
      if (event.button !== 0 || event.detail > 1) return;
      // The topmost pixels resize the window, the rest of the bar moves it.
      post(event.clientY <= 3 && !window.__mdMaximized ? 'titlebar:resize:north' : 'titlebar:drag');
    });
    drag.addEventListener('dblclick', function () { post('titlebar:max'); });
  }

  // ---- content full screen: every piece of chrome hidden ----
  window.__mdContentFs = function (on) {
    root.classList.toggle('__md_content_fs', !!on);
    if (window.__MD_TAB) post('tab-content-fs:' + window.__MD_TAB + ':' + (on ? '1' : '0'));
  };
  window.__mdContentFsActive = function () { return root.classList.contains('__md_content_fs'); };

  // ---- tab strip ----
  function render(answer) {
    lastTabs = answer;
    // The switch has completed once the native side names the wanted tab as active itself.
    if (answer && answer.active !== null && String(answer.active) === String(window.__mdPreactiveWant)) window.__mdPreactiveWant = null;
    if (window.__mdRenderTabStrip) window.__mdRenderTabStrip(answer, window.__mdPreactiveWant);
    markPreactive(window.__mdPreactiveWant);
    if (window.__mdRemoveBootCover) window.__mdRemoveBootCover();
  }

  function fetchTabs() {
    if (window.__mdExportStatic) return Promise.resolve(null);
    return fetch('/_tabs', { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.json();
    });
  }

  var refetchTimer = 0;
  // Bursts of "tabs-changed" are merged into one fetch.
  function refreshTabs() {
    clearTimeout(refetchTimer);
    refetchTimer = setTimeout(function () {
      fetchTabs().then(function (answer) { if (answer) render(answer); }).catch(function () { /* keep the strip */ });
    }, 50);
  }

  // While a switch to this page is under way the strip already shows the incoming tab as the active
  // one; cleared, it shows again what the last /_tabs answer said.
  function markPreactive(id) {
    var wanted = id !== null && id !== undefined;
    var listed = {};
    ((lastTabs && lastTabs.tabs) || []).forEach(function (tab) { listed[String(tab.id)] = !!tab.active; });
    Array.prototype.forEach.call(strip.querySelectorAll('.__md_tab'), function (el) {
      var tabId = el.getAttribute('data-id');
      el.classList.toggle('__md_tab_preactive', wanted && tabId === String(id));
      el.classList.toggle('__md_tab_active', wanted ? tabId === String(id) : !!listed[tabId]);
    });
  }
  window.__mdStripPreactive = function (id) {
    window.__mdPreactiveWant = id;
    markPreactive(id);
  };

  function tabOf(target) {
    var el = target.closest ? target.closest('.__md_tab') : null;
    return el && strip.contains(el) ? el : null;
  }

  function tabRecord(id) {
    var tabs = (lastTabs && lastTabs.tabs) || [];
    for (var i = 0; i < tabs.length; i++) if (String(tabs[i].id) === id) return tabs[i];
    return null;
  }

  // The editing modes' door, which saves the text before `go` leaves the page's document, or keeps
  // the writer there and says why.
  function leave(go) {
    if (window.__mdUi) window.__mdUi.leave(go);
    else go();
  }

  // This page's own tab writes its pending edits before it asks to go, and stays when they could not
  // be written: a save that arrives after its tab has gone has no document to go to.
  function closeTab(id) {
    var message = 'tab-close:' + id;
    if (String(id) !== String(window.__MD_TAB)) { post(message); return; }
    leave(function () { post(message); });
  }

  strip.addEventListener('click', function (event) {
    if (event.target.id === '__md_tab_new') { leave(function () { post('tab-new-blank'); }); return; }
    var tab = tabOf(event.target);
    if (!tab) return;
    var id = tab.getAttribute('data-id');
    if (event.target.classList.contains('__md_tab_x')) {
      if (tab.getAttribute('data-locked') !== '1') closeTab(id);
    } else if (!tab.classList.contains('__md_tab_active')) {
      leave(function () { post('tab-activate:' + id); });
    }
  });
  strip.addEventListener('auxclick', function (event) {
    var tab = tabOf(event.target);
    if (event.button === 1 && tab && tab.getAttribute('data-locked') !== '1') closeTab(tab.getAttribute('data-id'));
  });

  // Dragging a tab sideways moves it; the native side answers with "tabs-changed".
  strip.addEventListener('mousedown', function (event) {
    var tab = tabOf(event.target);
    if (!tab || event.button !== 0 || event.target.classList.contains('__md_tab_x')) return;
    var startX = event.clientX;
    var moved = false;
    function onMove(move) {
      if (!moved && Math.abs(move.clientX - startX) < 6) return;
      moved = true;
      tab.style.transform = 'translateX(' + (move.clientX - startX) + 'px)';
    }
    function onUp(up) {
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
      tab.style.transform = '';
      if (!moved) return;
      var tabs = Array.prototype.slice.call(strip.querySelectorAll('.__md_tab'));
      var from = tabs.indexOf(tab);
      // The place among the other tabs; the window counts places in the list that still holds the
      // moved tab, one more to the right of it.
      var place = tabs.filter(function (other) {
        var box = other.getBoundingClientRect();
        return other !== tab && box.left + box.width / 2 < up.clientX;
      }).length;
      if (place !== from) post('tab-move:' + tab.getAttribute('data-id') + ':' + (place > from ? place + 1 : place));
    }
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
  });

  // ---- tab menu ----
  function openMenu(tab, x, y) {
    var id = tab.getAttribute('data-id');
    var record = tabRecord(id) || {};
    var locked = tab.getAttribute('data-locked') === '1';
    function entry(key, message, swatch) {
      return { key: key, swatch: swatch, run: function () { post(message); } };
    }
    var items = [];
    if (!locked) items.push({ key: 'tabs.menuClose', run: function () { closeTab(id); } });
    items.push(entry('tabs.menuCloseOthers', 'tab-close-others:' + id), entry('tabs.menuCloseRight', 'tab-close-right:' + id),
      entry(locked ? 'tabs.unlock' : 'tabs.lock', 'tab-lock:' + id + ':' + (locked ? '0' : '1')), '-',
      entry('tabs.colorDefault', 'tab-color:' + id + ':default', ''));
    var colors = window.__mdTabColors || {};
    Object.keys(colors).forEach(function (name) {
      items.push(entry('tabs.color.' + name, 'tab-color:' + id + ':' + name, colors[name]));
    });
    if (record.file) items.push('-', entry('fileMenu.reveal', 'reveal:' + record.file), entry('fileMenu.copyFile', 'copyfile:' + record.file));
    window.__mdUi.menu(items, x, y);
  }
  strip.addEventListener('contextmenu', function (event) {
    var tab = tabOf(event.target);
    if (!tab || !window.__mdUi) return;
    event.preventDefault();
    openMenu(tab, event.clientX, event.clientY);
  });

  // ---- editing state and closing ----
  window.__mdTabEditing = function (on) { post('tab-editing:' + (on ? '1' : '0')); };

  // Pending edits of an editing mode are written before the tab or the window (`closing`: "tab" or
  // "window") goes. Settles with false when they could not be and the tab must stay, else with true;
  // the shell waits for it. The writer, told why, may then choose a way out, which closes again.
  window.__mdFlushBeforeClose = function (closing) {
    var door = window.__mdEditDoor;
    if (typeof door !== 'function') return Promise.resolve(true);
    var again = closing === 'window' ? 'titlebar:close' : closing === 'tab' ? 'tab-close:' + window.__MD_TAB : '';
    return door(function () {}, function () { if (again) post(again); }).catch(function () { return false; });
  };

  // ---- the welcome dialog over the whole window ----
  window.__mdWelcomeDialogOpen = function () { return !!byId('__md_welcome_overlay'); };
  window.__mdCloseWelcomeDialog = function () {
    var overlay = byId('__md_welcome_overlay');
    if (overlay) overlay.parentNode.removeChild(overlay);
  };
  window.__mdOpenWelcomeDialog = function () {
    if (window.__mdWelcomeDialogOpen()) return;
    var overlay = document.createElement('div');
    overlay.id = '__md_welcome_overlay';
    var frame = document.createElement('iframe');
    frame.id = '__md_welcome_frame';
    frame.src = '/welcome-dialog?tab=' + encodeURIComponent(String(window.__MD_TAB || ''));
    overlay.appendChild(frame);
    overlay.addEventListener('mousedown', function (event) { if (event.target === overlay) window.__mdCloseWelcomeDialog(); });
    document.body.appendChild(overlay);
  };
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape' && window.__mdWelcomeDialogOpen()) window.__mdCloseWelcomeDialog();
  });
  // Escape inside the dialog's own page asks this page to close it.
  window.addEventListener('message', function (event) {
    if (event.origin === location.origin && event.data === 'quelto-welcome-close') window.__mdCloseWelcomeDialog();
  });

  // ---- title refresh ----
  function refreshTitle() {
    if (window.__mdExportStatic) return;
    fetch('/_title', { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.json();
    }).then(function (answer) {
      if (typeof answer.title === 'string') window.__mdTitlebarSetTitle(answer.title);
      if (typeof answer.maximized === 'boolean') window.__mdTitlebarSetMaximized(answer.maximized);
    }).catch(function () { /* keep the title */ });
  }
  window.__mdRefreshTitle = refreshTitle;

  // ---- page events ----
  function refreshLibrary() {
    if (typeof window.__mdLibraryRefresh === 'function') window.__mdLibraryRefresh();
  }
  if (window.__mdPageEvents) {
    window.__mdPageEvents.subscribe(function (text) {
      if (text === 'tabs-changed' || text === 'doc-switch') refreshTabs();
      if (text === 'library-changed') refreshLibrary();
      if ((text === 'reload' || text === 'preview-update') && window.__mdEditingActive && window.__mdEditingActive()) refreshTitle();
    });
    // A hidden page hears no "tabs-changed" (it marks nothing missed): shown again, it asks anew.
    window.__mdPageEvents.onResume(function () {
      if (window.__mdTabsMode) refreshTabs();
      refreshLibrary();
    });
  }

  // The theme chosen in this page's storage is the one the window keeps.
  try {
    var theme = localStorage.getItem('quelto-theme');
    var configured = (window.__mdUiSettings || {}).theme || '';
    if ((theme === 'light' || theme === 'dark') && theme !== configured) post('theme-bar:' + theme);
  } catch (e) { /* storage unavailable */ }

  if (window.__mdTabsMode) {
    (window.__mdTabsRequest || fetchTabs()).then(render, function () { refreshTabs(); });
  } else if (window.__mdRemoveBootCover) {
    window.__mdRemoveBootCover();
  }
})();
