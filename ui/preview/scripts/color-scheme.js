// Colour schemes: a built-in palette or one of the user's custom schemes ("custom:" + id), applied as
// inline variables on <html> over the light and dark theme blocks of the main stylesheet.
(function () {
  'use strict';
  var root = document.documentElement;

  // One palette gives every variable a scheme sets, so no scheme leaves a light part on a dark page.
  function palette(bg, text, heading, link, surface, border, chrome, dark) {
    return {
      '--md-bg': bg, '--md-text': text, '--md-heading': heading, '--md-link': link, '--md-link-hover': heading,
      '--md-bq-border': border, '--md-bq-text': text, '--md-pre-bg': surface, '--md-code-bg': surface,
      '--md-tbl-border': border, '--md-th-bg': surface, '--md-rule': border,
      '--md-chrome-bg': chrome, '--md-chrome-text': text, '--md-chrome-border': border, '--md-tab-active-bg': bg,
      '--toc-bg': bg, '--toc-border': border, '--toc-text': text, '--toc-hover': surface,
      'color-scheme': dark ? 'dark' : 'light'
    };
  }

  var BUILT_IN = {
    github: palette('#ffffff', '#1f2328', '#1f2328', '#0969da', '#f6f8fa', '#d1d9e0', '#f6f8fa'),
    glacier: palette('#f7fbff', '#25364a', '#0f3d68', '#1671c9', '#e8f1fb', '#c9dcf0', '#eaf2fb'),
    neon: palette('#0f0f1a', '#e0e0ff', '#ff4fd8', '#00e5ff', '#1a1a2e', '#2e2e4d', '#0b0b14', true),
    mint: palette('#f5fbf8', '#27413a', '#11694f', '#0f8a66', '#e6f4ee', '#c7e3d6', '#e9f5ef'),
    lychee: palette('#fff8f8', '#4a2b31', '#b23a55', '#c2185b', '#fbe9ec', '#f0cdd4', '#fcecef'),
    violet: palette('#faf8ff', '#342a4d', '#5b3cc4', '#6d4ae0', '#efeafc', '#dcd2f5', '#f1edfc'),
    editorial: palette('#fcfbf7', '#2b2b2b', '#111111', '#8a3b12', '#f2efe6', '#e0dbcc', '#f4f1e8'),
    forest: palette('#f6f8f1', '#2f3a2a', '#2f5d1f', '#3f7d20', '#e8eee0', '#ccd8bd', '#ebf0e3'),
    sunset: palette('#fff9f3', '#4a3426', '#c2410c', '#d9480f', '#fdeee0', '#f3d5bb', '#fdf0e4'),
    typewriter: palette('#f8f5ec', '#3a352c', '#1f1b14', '#7a5c2e', '#eee8d8', '#dcd3bd', '#efe9da'),
    dracula: palette('#282a36', '#f8f8f2', '#ff79c6', '#8be9fd', '#343746', '#44475a', '#21222c', true),
    oneDark: palette('#282c34', '#abb2bf', '#e5c07b', '#61afef', '#2c313a', '#3e4451', '#21252b', true),
    tokyoNight: palette('#1a1b26', '#c0caf5', '#bb9af7', '#7aa2f7', '#24283b', '#2f3549', '#16161e', true),
    nord: palette('#2e3440', '#d8dee9', '#88c0d0', '#81a1c1', '#3b4252', '#434c5e', '#272c36', true),
    catppuccin: palette('#1e1e2e', '#cdd6f4', '#cba6f7', '#89b4fa', '#313244', '#45475a', '#181825', true),
    githubDark: palette('#0d1117', '#e6edf3', '#f0f6fc', '#4493f8', '#161b22', '#30363d', '#010409', true)
  };

  var applied = [];

  function customSchemes() {
    var text = null;
    try { text = localStorage.getItem('quelto-custom-schemes'); } catch (e) { /* storage unavailable */ }
    if (text === null) text = window.__mdExportCustomSchemes || '[]';
    try {
      var list = typeof text === 'string' ? JSON.parse(text) : text;
      return Array.isArray(list) ? list : [];
    } catch (e) { return []; }
  }

  function variablesOf(id) {
    if (!id) return null;
    if (id.indexOf('custom:') === 0) {
      var wanted = id.slice(7);
      var found = customSchemes().filter(function (scheme) { return scheme && String(scheme.id) === wanted; })[0];
      return found && found.vars && typeof found.vars === 'object' ? found.vars : null;
    }
    return Object.prototype.hasOwnProperty.call(BUILT_IN, id) ? BUILT_IN[id] : null;
  }

  function stored() {
    var id = null;
    try { id = localStorage.getItem('quelto-color-scheme'); } catch (e) { /* storage unavailable */ }
    return id === null ? (window.__mdExportColorScheme || '') : id;
  }

  // Shows a scheme ("" or an unknown id shows the theme's own colours).
  window.__mdApplyColorScheme = function (id) {
    applied.forEach(function (name) { root.style.removeProperty(name); });
    applied = [];
    var vars = variablesOf(id);
    if (vars) {
      Object.keys(vars).forEach(function (name) {
        if (name.indexOf('--') !== 0 && name !== 'color-scheme') return;
        root.style.setProperty(name, String(vars[name]));
        applied.push(name);
      });
    }
    if (vars) root.setAttribute('data-color-scheme', id);
    else root.removeAttribute('data-color-scheme');
  };

  // The user's choice: stored, shown and saved with the UI settings.
  window.__mdSetColorScheme = function (id) {
    id = id || '';
    try { localStorage.setItem('quelto-color-scheme', id); } catch (e) { /* storage unavailable */ }
    window.__mdApplyColorScheme(id);
    if (window.__mdUiPersist) window.__mdUiPersist({ color_scheme: id });
  };

  window.__mdSaveCustomSchemes = function (list) {
    var text = JSON.stringify(Array.isArray(list) ? list : []);
    try { localStorage.setItem('quelto-custom-schemes', text); } catch (e) { /* storage unavailable */ }
    window.__mdApplyColorScheme(stored());
    return window.__mdUiPersist ? window.__mdUiPersist({ custom_schemes: text }) : Promise.resolve(false);
  };

  function customCssElement() {
    var style = document.getElementById('__md_custom_css');
    if (!style) {
      style = document.createElement('style');
      style.id = '__md_custom_css';
      document.head.appendChild(style);
    }
    return style;
  }

  // Reloads the user's custom.css into its style element (the page event "custom-css").
  window.__mdReloadCustomCss = function () {
    if (window.__mdExportStatic) return Promise.resolve(false);
    return fetch('/_custom_css', { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    }).then(function (css) {
      customCssElement().textContent = css;
      return true;
    }).catch(function () { return false; });
  };

  // Saves custom.css and shows it at once; resolves to the server's answer.
  window.__mdSaveCustomCss = function (css) {
    return fetch('/_custom_css/save', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ css: css })
    }).then(function (response) { return response.json(); }).then(function (answer) {
      if (answer && answer.ok) customCssElement().textContent = css;
      return answer;
    });
  };

  window.__mdApplyColorScheme(stored());
})();
