// Draws the page chrome (title bar, tab strip, sidebar frame) before the document body is parsed, so
// the window never shows a bare page, and covers the body while the chrome settles after a loading page.
(function () {
  'use strict';
  var root = document.documentElement;
  var body = document.body;
  if (!body || document.getElementById('__md_titlebar')) return;
  if (window !== window.top) {  // the split editor's preview frame shows the document alone
    root.classList.add('__md_framed');
    return;
  }

  var ICONS = {
    pin: '<svg viewBox="0 0 10 10"><path d="M3 1h4M4 1v3L2 6h6L6 4V1M5 6v4"/></svg>',
    min: '<svg viewBox="0 0 10 10"><path d="M0 5.5h10"/></svg>',
    max: '<svg viewBox="0 0 10 10"><rect x="0.5" y="0.5" width="9" height="9"/></svg>',
    restore: '<svg viewBox="0 0 10 10"><rect x="0.5" y="2.5" width="7" height="7"/><path d="M2.5 2.5v-2h7v7h-2"/></svg>',
    close: '<svg viewBox="0 0 10 10"><path d="M0 0l10 10M10 0L0 10"/></svg>'
  };
  var TAB_COLORS = {
    grey: '#8b93a1', blue: '#3b82f6', red: '#ef4444', yellow: '#eab308', green: '#22c55e',
    pink: '#ec4899', purple: '#a855f7', cyan: '#06b6d4', orange: '#f97316'
  };
  var t = window.__t || function () { return ''; };  // the loading page carries no string table

  function element(tag, id, className) {
    var el = document.createElement(tag);
    if (id) el.id = id;
    if (className) el.className = className;
    return el;
  }

  function button(id, icon, labelKey) {
    var el = element('button', id, '__md_tb_btn');
    el.type = 'button';
    el.tabIndex = -1;
    el.innerHTML = ICONS[icon];
    translated(el, 'title', labelKey);
    return el;
  }

  // Sets a translated attribute and marks it, so that __applyI18n can translate it again in place.
  function translated(el, attribute, key) {
    el.setAttribute(attribute, t(key));
    el.setAttribute('data-i18n-attr', attribute + ':' + key);
  }
  window.__mdTranslated = translated;

  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }

  var bar = element('div', '__md_titlebar');
  var strip = element('div', '__md_tabstrip');
  var drag = element('div', '__md_tb_drag');
  var title = element('span', '__md_tb_title');
  title.textContent = window.__mdTitle || document.title || '';
  drag.appendChild(title);
  var buttons = element('div', '__md_tb_buttons');
  buttons.appendChild(button('__md_tb_pin', 'pin', window.__mdAlwaysOnTop ? 'titlebar.alwaysOnTopOff' : 'titlebar.alwaysOnTop'));
  buttons.appendChild(button('__md_tb_min', 'min', 'titlebar.minimize'));
  buttons.appendChild(button('__md_tb_max', window.__mdMaximized ? 'restore' : 'max',
    window.__mdMaximized ? 'titlebar.restore' : 'titlebar.maximize'));
  buttons.appendChild(button('__md_tb_close', 'close', 'titlebar.close'));
  bar.appendChild(strip);
  bar.appendChild(drag);
  bar.appendChild(buttons);
  body.appendChild(bar);
  if (window.__mdTabsMode) root.classList.add('__md_tabs');
  if (window.__mdIsMac) root.classList.add('__md_mac');
  // A window manager's frame shows the title and the window buttons: the bar keeps the rest.
  if (window.__mdDesktopFrame) root.classList.add('__md_desktop_frame');

  var settings = window.__mdUiSettings || {};
  var tocVisible = stored('quelto-toc-visible');
  var showSidebar = window.__mdFolderMode || (tocVisible !== null ? tocVisible === '1' : settings.toc_visible === true);
  if (showSidebar) {
    var width = parseInt(stored('quelto-toc-width') || settings.toc_width, 10);
    if (width > 0) root.style.setProperty('--md-sidebar-w', width + 'px');
    if (stored('quelto-sidebar-swapped') === '1') root.classList.add('__md_sidebar_right');
    root.classList.add('__md_sidebar_open');
    body.appendChild(element('aside', '__md_sidebar'));
  }

  var cover = null;
  try {
    if (sessionStorage.getItem('__md_boot_cover') === '1') {
      sessionStorage.removeItem('__md_boot_cover');
      cover = body.appendChild(element('div', '__md_boot_cover'));
    }
  } catch (e) { /* storage unavailable */ }

  window.__mdTitlebarIcons = ICONS;

  // Removes the cover once the chrome is drawn for real (the title-bar script calls it).
  window.__mdRemoveBootCover = function () {
    if (cover && cover.parentNode) cover.parentNode.removeChild(cover);
    cover = null;
  };

  // Draws the tab strip from a /_tabs answer; the title-bar script and the loading page share it.
  // `want`, when given, is the tab shown as active instead (a switch to it is under way). An answer
  // that changes nothing leaves the strip untouched: a page waiting for its first quiet frame would
  // otherwise start waiting again.
  var drawnKey = null;
  window.__mdRenderTabStrip = function (answer, want) {
    var tabs = (answer && answer.tabs) || [];
    var activeId = function (tab) { return want !== null && want !== undefined ? String(tab.id) === String(want) : !!tab.active; };
    var key = JSON.stringify(tabs.map(function (tab) {
      return [tab.id, tab.title, tab.file, !!tab.newtab, !!tab.locked, !!tab.editing, tab.color || null, !!tab.loading];
    }));
    var drawn = strip.querySelectorAll('.__md_tab');
    if (key === drawnKey && drawn.length === tabs.length) {
      Array.prototype.forEach.call(drawn, function (el, index) {
        el.classList.toggle('__md_tab_active', activeId(tabs[index]));
      });
      return;
    }
    var fragment = document.createDocumentFragment();
    tabs.forEach(function (tab) {
      var el = element('div', null, '__md_tab' + (activeId(tab) ? ' __md_tab_active' : ''));
      el.setAttribute('data-id', String(tab.id));
      el.title = tab.file || tab.title || '';
      if (tab.locked) el.setAttribute('data-locked', '1');
      if (tab.editing) el.setAttribute('data-editing', '1');
      if (tab.loading) el.setAttribute('data-loading', '1');
      if (tab.color && TAB_COLORS[tab.color]) {
        el.setAttribute('data-color', tab.color);
        el.style.setProperty('--tab-color', TAB_COLORS[tab.color]);
      }
      var name = element('span', null, '__md_tab_title');
      if (tab.newtab || !tab.title) {
        name.textContent = t('tabs.newTab');
        name.setAttribute('data-i18n', 'tabs.newTab');
      } else {
        name.textContent = tab.title;
      }
      var close = element('span', null, '__md_tab_x');
      translated(close, 'title', tab.locked ? 'tabs.locked' : 'tabs.closeTab');
      el.appendChild(name);
      el.appendChild(close);
      fragment.appendChild(el);
    });
    var add = element('button', '__md_tab_new');
    add.type = 'button';
    add.textContent = '+';
    translated(add, 'title', 'tabs.newTab');
    fragment.appendChild(add);
    strip.textContent = '';
    strip.appendChild(fragment);
    drawnKey = key;
  };
  window.__mdTabColors = TAB_COLORS;

  if (window.__mdTabsMode && !window.__mdExportStatic) {
    window.__mdTabsRequest = fetch('/_tabs', { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.json();
    });
    window.__mdTabsRequest.then(window.__mdRenderTabStrip, function () { /* the title-bar script retries */ });
  }

  // A sidebar frame that no outline claimed by the end of parsing is taken away again.
  document.addEventListener('DOMContentLoaded', function () {
    var sidebar = document.getElementById('__md_sidebar');
    if (sidebar && !sidebar.firstChild && !sidebar.hasAttribute('data-owner')) {
      sidebar.parentNode.removeChild(sidebar);
      root.classList.remove('__md_sidebar_open');
    }
  });
  window.addEventListener('load', function () { setTimeout(window.__mdRemoveBootCover, 300); });
})();
