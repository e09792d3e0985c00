// The settings panel: appearance, language, typography, editing, feature switches, system
// integration, the window icon and key bindings. Each control saves at once through its route or
// window.__mdUiPersist and shows the change in this page without a reload.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;
  var el = ui.el;
  var label = ui.label;
  var t = ui.t;

  var LANGUAGES = [['zh-CN', '简体中文'], ['zh-TW', '繁體中文'], ['ja', '日本語'], ['fr', 'Français'], ['de', 'Deutsch'],
    ['es', 'Español'], ['pt', 'Português'], ['ru', 'Русский'], ['en', 'English']];
  var SCHEMES = ['github', 'glacier', 'neon', 'mint', 'lychee', 'violet', 'editorial', 'forest', 'sunset',
    'typewriter', 'dracula', 'oneDark', 'tokyoNight', 'nord', 'catppuccin', 'githubDark'];
  // Action name in "quelto-shortcuts", its UI setting and its label.
  var SHORTCUTS = [
    ['liveEdit', 'shortcut_live_edit', 'previewMenu.editLive'],
    ['dualEdit', 'shortcut_dual_edit', 'previewMenu.editWithBuiltIn'],
    ['externalEdit', 'shortcut_external_edit', 'previewMenu.editWithExternal'],
    ['settings', 'shortcut_settings', 'settingsPanel.title'],
    ['tocToggle', 'shortcut_toc_toggle', 'settingsPanel.scTocToggle'],
    ['fullscreen', 'shortcut_fullscreen', 'titlebar.fullscreen'],
    ['reload', 'shortcut_reload', 'settingsPanel.scReload'],
    ['strike', 'shortcut_strike', 'editMode.shortcutStrike'],
    ['quote', 'shortcut_quote', 'editMode.shortcutQuote'],
    ['inlineCode', 'shortcut_inline_code', 'editMode.shortcutInlineCode'],
    ['link', 'shortcut_link', 'editMode.shortcutLink'],
    ['table', 'shortcut_table', 'editMode.shortcutTable'],
    ['listCycle', 'shortcut_list_cycle', 'editMode.shortcutList'],
    ['clearFormat', 'shortcut_clear_format', 'liveEdit.menu.clearFormat'],
    ['highlight', 'shortcut_highlight', 'editMode.shortcutHighlight']
  ];
  // Shortcut presets: name, label and the bindings it sets; an action it leaves out gets its default keys.
  var PRESETS = [['default', 'settingsPanel.scPresetDefault', {}]];

  // ---- talking to the server and the window ----
  function answerOf(response) {
    return response.json().catch(function () { return {}; }).then(function (answer) {
      if (!response.ok || (answer && answer.ok === false)) {
        throw new Error((answer && (answer.error || answer.message)) || 'HTTP ' + response.status);
      }
      return answer;
    });
  }
  function getJson(url) { return fetch(url, { cache: 'no-store' }).then(answerOf); }
  function postJson(url, body) {
    return fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body || {}) })
      .then(answerOf);
  }
  function post(message) { if (window.ipc) window.ipc.postMessage(message); }
  function persist(patch) { return window.__mdUiPersist ? window.__mdUiPersist(patch) : Promise.resolve(false); }
  function stored(key) { try { return localStorage.getItem(key); } catch (e) { return null; } }
  function store(key, value) { try { localStorage.setItem(key, value); } catch (e) { /* storage unavailable */ } }
  function failed(error) { ui.toast(t('common.operationFailed', { msg: error.message }), 'error'); }

  // ---- controls ----
  function row(labelKey, control, hintKey) {
    var line = el('div', '__md_set_row');
    var text = el('div', '__md_set_text');
    text.appendChild(label(el('span', '__md_set_label'), labelKey));
    if (hintKey) text.appendChild(label(el('span', '__md_set_hint'), hintKey));
    line.appendChild(text);
    line.appendChild(control);
    return line;
  }

  // options: [[value, text]]; onChange(value) may return a promise that rejects to undo the choice.
  function select(name, options, value, onChange) {
    var node = el('select', '__md_select');
    node.name = name;
    options.forEach(function (option) {
      var item = el('option', '', option[1]);
      item.value = option[0];
      node.appendChild(item);
    });
    node.value = value;
    var before = node.value;
    node.addEventListener('change', function () {
      var chosen = node.value;
      Promise.resolve(onChange(chosen)).then(function () { before = chosen; }, function (error) {
        node.value = before;
        failed(error);
      });
    });
    return node;
  }

  function toggle(name, checked, onChange) {
    var node = el('input', '__md_toggle');
    node.type = 'checkbox';
    node.name = name;
    node.checked = !!checked;
    node.addEventListener('change', function () {
      var on = node.checked;
      Promise.resolve(onChange(on)).catch(function (error) {
        node.checked = !on;
        failed(error);
      });
    });
    return node;
  }

  function actionButton(key, run) {
    var node = label(ui.button(''), key);
    node.addEventListener('click', run);
    return node;
  }

  function group(nodes) {
    var box = el('div', '__md_set_tools');
    nodes.forEach(function (node) { box.appendChild(node); });
    return box;
  }

  function section(titleKey, rows) {
    var box = el('section', '__md_set_section');
    box.appendChild(label(el('h3', '__md_set_section_title'), titleKey));
    rows.forEach(function (line) { if (line) box.appendChild(line); });
    return box;
  }

  // A stored boolean: the local-storage key ("1"/"0") and the UI setting; `apply` shows it here.
  function storedToggle(name, storageKey, setting, fallback, apply) {
    var value = stored(storageKey);
    return toggle(name, value === null ? fallback : value === '1', function (on) {
      store(storageKey, on ? '1' : '0');
      if (apply) apply(on);
      var patch = {};
      patch[setting] = on;
      return persist(patch);
    });
  }

  function uiSetting(name, fallback) {
    var settings = window.__mdUiSettings || {};
    return settings[name] === undefined || settings[name] === null ? fallback : settings[name];
  }

  function persistToggle(name, setting, fallback) {
    return toggle(name, uiSetting(setting, fallback), function (on) {
      var patch = {};
      patch[setting] = on;
      return persist(patch);
    });
  }

  // ---- appearance ----
  function schemeOptions() {
    var options = [['', t('colorScheme.default')]];
    SCHEMES.forEach(function (id) { options.push([id, t('colorScheme.' + id)]); });
    var custom = [];
    try { custom = JSON.parse(stored('quelto-custom-schemes') || '[]') || []; } catch (e) { custom = []; }
    (Array.isArray(custom) ? custom : []).forEach(function (scheme) {
      if (scheme && scheme.id) options.push(['custom:' + scheme.id, String(scheme.name || scheme.id)]);
    });
    return options;
  }

  function appearance() {
    var theme = select('theme', [['system', t('previewMenu.theme.system')], ['light', t('previewMenu.theme.light')],
      ['dark', t('previewMenu.theme.dark')]], document.documentElement.getAttribute('data-theme-choice') || 'system',
    function (value) { window.__mdSetTheme(value); });
    var scheme = select('color_scheme', schemeOptions(), stored('quelto-color-scheme') || '', function (id) {
      window.__mdSetColorScheme(id);
    });
    var corner = select('corner_style', [['rounded', t('settingsPanel.cornerRounded')],
      ['sharp', t('settingsPanel.cornerSharp')]], stored('quelto-corner-style') || 'rounded', function (style) {
      window.__mdSetCornerStyle(style);
    });
    var title = select('title_format', [['path', t('settingsPanel.titleFormatPath')],
      ['filename', t('settingsPanel.titleFormatName')], ['name_path', t('settingsPanel.titleFormatNamePath')]],
    stored('quelto-title-format') || uiSetting('title_format', 'path'), function (format) {
      store('quelto-title-format', format);
      return persist({ title_format: format }).then(function () { post('title-format-refresh'); });
    });
    return section('settingsPanel.appearance', [
      row('previewMenu.theme', theme),
      row('previewMenu.colorScheme', group([scheme, actionButton('settingsPanel.schemeManage', function () {
        if (window.__mdOpenSchemeCenter) window.__mdOpenSchemeCenter();
      })])),
      row('settingsPanel.cornerStyle', corner),
      row('settingsPanel.titleFormat', title),
      row('settingsPanel.customCssOpen', group([
        actionButton('settingsPanel.customCssOpen', function () {
          postJson('/_custom_css').then(function (answer) { ui.toast(answer.path); }, failed);
        }),
        actionButton('settingsPanel.customCssVars', function () {
          if (window.__mdOpenCssVarsCard) window.__mdOpenCssVarsCard();
        })
      ]))
    ]);
  }

  // ---- language: the server tells every page, which reloads in the new language ----
  function language(status) {
    var options = [['', t('settings.followSystem')]].concat(LANGUAGES);
    var chooser = select('language', options, status.language || '', function (code) {
      return postJson('/api/lang', { lang: code });
    });
    return section('settings.language', [row('settings.language', chooser)]);
  }

  // ---- typography ----
  function stepper(which, key) {
    var value = el('span', '__md_set_value');
    function show() { value.textContent = Math.round(window.__mdZoom.get(which) * 100) + '%'; }
    var less = ui.button('__md_step', null, '\u2212');
    var more = ui.button('__md_step', null, '+');
    less.setAttribute('data-step', which + '-');
    more.setAttribute('data-step', which + '+');
    less.addEventListener('click', function () { window.__mdZoom.step(which, -1); show(); });
    more.addEventListener('click', function () { window.__mdZoom.step(which, 1); show(); });
    window.addEventListener('md-zoom-changed', show);
    show();
    return row(key, group([less, value, more]));
  }

  function applyFonts(config) {
    var root = document.documentElement;
    [['--md-font', config.md_font], ['--md-code-font', config.md_code_font]].forEach(function (pair) {
      if (pair[1]) root.style.setProperty(pair[0], '"' + String(pair[1]).replace(/["\\]/g, '') + '"');
      else root.style.removeProperty(pair[0]);
    });
  }
  // The fonts changed (here or by the window): shown in this page at once.
  window.__mdFontConfigChanged = function (config) { applyFonts(config || {}); };

  function fontChooser(field, defaultKey, fonts, value) {
    var options = [['', t(defaultKey)]].concat(fonts.map(function (name) { return [name, name]; }));
    if (value && fonts.indexOf(value) < 0) options.push([value, value]);
    return select(field, options, value || '', function (name) {
      var body = {};
      body[field] = name;
      return postJson('/_font_config', body).then(function () { return getJson('/_font_config'); })
        .then(window.__mdFontConfigChanged);
    });
  }

  function typography(fonts, fontConfig) {
    var rows = [stepper('fs', 'zoom.fontSize'), stepper('mw', 'zoom.columnWidth')];
    if (fontConfig) {
      rows.push(row('settingsPanel.bodyFont', fontChooser('md_font', 'fontSettings.default', fonts, fontConfig.md_font)));
      rows.push(row('settingsPanel.codeFont', fontChooser('md_code_font', 'fontSettings.defaultCode', fonts,
        fontConfig.md_code_font), 'settingsPanel.codeFontHint'));
    }
    return section('settingsPanel.typography', rows);
  }

  // ---- editing and reading ----
  function editing(linebreak) {
    // Finding the known editors may start each once: the row joins the panel when they are found.
    var slot = el('div');
    slot.hidden = true;
    var rows = [slot];
    settled(getJson('/_editor')).then(function (answer) {
      if (answer && slot.parentNode) slot.parentNode.replaceChild(externalEditor(answer), slot);
    });
    if (linebreak) {
      var hint = el('span', '__md_set_hint');
      var showHint = function (on) { hint.textContent = t(on ? 'settingsPanel.lineBreakOnHint' : 'settingsPanel.lineBreakOffHint'); };
      var breaks = toggle('hard_soft_breaks', linebreak.hard_soft_breaks, function (on) {
        showHint(on);
        return postJson('/_linebreak', { hard_soft_breaks: on });
      });
      showHint(linebreak.hard_soft_breaks);
      var line = row('previewMenu.singleLineBreak', breaks);
      line.firstChild.appendChild(hint);
      rows.push(line);
    }
    rows.push(row('settingsPanel.codeLineno', storedToggle('code_lineno', 'quelto-code-lineno', 'code_lineno', false),
      'settingsPanel.codeLinenoHint'));
    rows.push(row('settingsPanel.codeWrap', storedToggle('code_wrap', 'quelto-code-wrap', 'code_wrap', false),
      'settingsPanel.codeWrapHint'));
    rows.push(row('settingsPanel.swapPanesHint', storedToggle('edit_swapped', 'mdEditSwapped', 'edit_swapped', false)));
    var minutes = el('input', '__md_input __md_number');
    minutes.type = 'number';
    minutes.min = '0';
    minutes.name = 'history_interval_secs';
    minutes.value = String(Math.round(uiSetting('history_interval_secs', 180) / 60));
    minutes.addEventListener('change', function () {
      var value = Math.max(0, Math.round(Number(minutes.value) || 0));
      minutes.value = String(value);
      persist({ history_interval_secs: value * 60 });
    });
    rows.push(row('settingsPanel.historyInterval', minutes, 'settingsPanel.historyIntervalDesc'));
    return section('previewMenu.edit', rows);
  }

  // ---- the external editor: a known one, found or not on this computer, or a command of one's own ----
  var EDITORS = [['subl', 'Sublime Text'], ['code', 'Visual Studio Code'], ['notepad++', 'Notepad++'], ['emeditor', 'EmEditor']];
  var CUSTOM_EDITOR = '\u0000custom';

  function externalEditor(answer) {
    var available = answer.available || {};
    var current = typeof answer.current === 'string' ? answer.current : '';
    var known = [''].concat(EDITORS.map(function (each) { return each[0]; }), ['notepad']);
    var options = [['', t('editorSettings.autoDetect')]].concat(EDITORS.map(function (each) {
      return [each[0], each[1] + (available[each[0]] ? '' : ' \u2014 ' + t('editorSettings.notInstalled'))];
    }), [['notepad', t('editorSettings.notepad')], [CUSTOM_EDITOR, t('editorSettings.custom')]]);
    var command = el('input', '__md_input');
    command.type = 'text';
    command.name = 'editor_command';
    command.spellcheck = false;
    command.placeholder = 'gedit +{line} {file}';
    var custom = known.indexOf(current) < 0;
    command.value = custom ? current : '';
    var hint = label(el('span', '__md_set_hint'), 'editorSettings.hint');
    function showCustom(on) { command.hidden = hint.hidden = !on; }
    function save(value) { return postJson('/_editor', { editor: value }); }
    var chooser = select('editor', options, custom ? CUSTOM_EDITOR : current, function (value) {
      showCustom(value === CUSTOM_EDITOR);
      if (value !== CUSTOM_EDITOR) return save(value);
      command.focus();
      return command.value.trim() ? save(command.value.trim()) : null;
    });
    command.addEventListener('change', function () {
      var value = command.value.trim();
      if (value) save(value).catch(failed);
    });
    showCustom(custom);
    var line = row('editorSettings.title', group([chooser, command]));
    line.firstChild.appendChild(hint);
    return line;
  }

  // ---- feature switches: stored for new windows; the server's message says so ----
  function featureSwitch(action, labelKey, hintKey, on) {
    return row(labelKey, toggle(action, on, function (enabled) {
      return postJson('/_settings/action', { action: action, enabled: enabled }).then(function (answer) {
        ui.toast(answer.message);
      });
    }), hintKey);
  }

  function features(status) {
    var rows = [];
    if (status) {
      rows.push(featureSwitch('set_history', 'settings.historyToggle', 'settings.historyToggleDesc', status.history_enabled));
      rows.push(featureSwitch('set_favorites', 'settings.favoritesToggle', 'settings.favoritesToggleDesc', status.favorites_enabled));
      rows.push(featureSwitch('set_files', 'settings.filesToggle', 'settings.filesToggleDesc', status.files_enabled));
      rows.push(featureSwitch('set_link_preview', 'settings.linkPreviewToggle', 'settings.linkPreviewToggleDesc',
        status.link_preview_enabled));
      rows.push(featureSwitch('set_tabs', 'settings.tabsToggle', 'settings.tabsToggleDesc', status.tabs_enabled));
    }
    rows.push(row('settings.wordcountToggle', toggle('wordcount_enabled', stored('quelto-wordcount') === '1', function (on) {
      if (window.__mdSetWordcountEnabled) return window.__mdSetWordcountEnabled(on);
      store('quelto-wordcount', on ? '1' : '0');
      return persist({ wordcount_enabled: on });
    }), 'settings.wordcountToggleDesc'));
    rows.push(row('settings.sidebarSwap', storedToggle('sidebar_swapped', 'quelto-sidebar-swapped', 'sidebar_swapped', false,
      function (on) { document.documentElement.classList.toggle('__md_sidebar_right', on); }), 'settings.sidebarSwapDesc'));
    // An empty value means on: the switch shows what Esc does.
    rows.push(row('settings.escCloseDocToggle', persistToggle('esc_close_doc', 'esc_close_doc', true),
      'settings.escCloseDocToggleDesc'));
    rows.push(row('settings.tabsClearSessionToggle', persistToggle('tabs_clear_session_on_close',
      'tabs_clear_session_on_close', false), 'settings.tabsClearSessionToggleDesc'));
    return section('settings.features', rows);
  }

  // ---- system integration ----
  function integration(status, redraw) {
    function run(action) {
      return function () {
        postJson('/_settings/action', { action: action }).then(function (answer) {
          ui.toast(answer.message);
        }, failed).then(redraw);
      };
    }
    var ctxState = label(el('span', '__md_set_state'), status.ctx_installed ? 'settings.installed' : 'settings.notInstalled');
    var ctx = group([ctxState, status.ctx_installed ? actionButton('settings.removeCtxMenu', run('uninstall_ctx'))
      : actionButton('settings.addCtxMenu', run('install_ctx'))]);
    var bound = status.is_default ? (status.bound_to_self ? t('settings.boundTo')
      : t('settings.boundToOther', { path: status.bound_exe || '' })) : t('settings.notSet');
    var assoc = group([el('span', '__md_set_state', bound), status.is_default
      ? actionButton('settings.removeDefault', run('unset_default')) : actionButton('settings.setDefault', run('set_default'))]);
    return section('settingsPanel.integration', [
      row('settings.ctxMenu', ctx, 'settings.ctxMenuDesc'),
      row('settings.defaultAssoc', assoc, 'settings.defaultAssocDesc')
    ]);
  }

  // ---- window icon: the window picks or resets it and answers through __mdAppIconUpdated ----
  window.__mdAppIconUpdated = function (ok, message) {
    ui.toast(ok ? t('settings.appIconApplied') : t('settings.appIconInvalid', { msg: message || '' }), ok ? '' : 'error');
  };

  function icon(status) {
    var tools = [actionButton('settings.appIconChange', function () { post('pick-app-icon'); })];
    if (status && status.custom_app_icon) tools.push(actionButton('settings.appIconReset', function () { post('reset-app-icon'); }));
    return section('settings.appIcon', [row('settings.appIcon', group(tools), 'settings.appIconHint')]);
  }

  // ---- key bindings ----
  function shortcutMap() {
    try {
      var map = JSON.parse(stored('quelto-shortcuts') || '{}');
      return map && typeof map === 'object' && !Array.isArray(map) ? map : {};
    } catch (e) { return {}; }
  }

  function keysOf(event) {
    var parts = [];
    if (event.ctrlKey) parts.push('Ctrl');
    if (event.altKey) parts.push('Alt');
    if (event.shiftKey) parts.push('Shift');
    if (event.metaKey) parts.push('Meta');
    var key = event.key.length === 1 ? event.key.toUpperCase() : event.key;
    parts.push(key);
    return parts.join('+');
  }

  function saveShortcut(spec, keys) {
    var map = shortcutMap();
    map[spec[0]] = keys;
    store('quelto-shortcuts', JSON.stringify(map));
    var patch = {};
    patch[spec[1]] = keys === '' ? null : keys;
    return persist(patch).then(function (saved) {
      if (!saved) ui.toast(t('settingsPanel.scSaveFailed', { msg: '' }), 'error');
    });
  }

  function shortcutButton(spec) {
    var node = ui.button('__md_shortcut');
    node.setAttribute('data-action', spec[0]);
    function show() { node.textContent = ui.binding(spec[0]) || t('settingsPanel.scUnbound'); }
    node.addEventListener('click', function () {
      node.textContent = t('settingsPanel.scRecording');
      function record(event) {
        if (['Control', 'Shift', 'Alt', 'Meta'].indexOf(event.key) >= 0) return;
        event.preventDefault();
        event.stopPropagation();
        document.removeEventListener('keydown', record, true);
        if (event.key === 'Escape') return show();
        var keys = event.key === 'Backspace' || event.key === 'Delete' ? '' : keysOf(event);
        var functionKey = /^F\d+$/.test(event.key);
        if (keys && !functionKey && !(event.ctrlKey || event.altKey || event.metaKey)) {
          ui.toast(t('settingsPanel.scNeedMod'), 'error');
          return show();
        }
        var clash = SHORTCUTS.filter(function (other) { return other !== spec && keys && ui.binding(other[0]) === keys; })[0];
        if (clash) {
          ui.toast(t('settingsPanel.scConflict', { key: keys, name: t(clash[2]) }), 'error');
          return show();
        }
        saveShortcut(spec, keys).then(show);
      }
      document.addEventListener('keydown', record, true);
    });
    show();
    node.__mdShow = show;
    return node;
  }

  // Sets every listed action to the preset's keys and remembers the preset as the one last applied.
  function applyPreset(preset) {
    var map = shortcutMap();
    var patch = { shortcut_preset: preset[0] };
    SHORTCUTS.forEach(function (spec) {
      var keys = preset[2][spec[0]];
      if (keys === undefined) delete map[spec[0]];
      else map[spec[0]] = keys;
      patch[spec[1]] = keys === undefined ? null : keys;
    });
    store('quelto-shortcuts', JSON.stringify(map));
    store('quelto-shortcut-preset', preset[0]);
    return persist(patch).then(function (saved) {
      if (!saved) ui.toast(t('settingsPanel.scSaveFailed', { msg: '' }), 'error');
    });
  }

  function presetChooser(refresh) {
    var buttons = PRESETS.map(function (preset) {
      var node = actionButton(preset[1], function () {
        applyPreset(preset).then(refresh);
      });
      node.setAttribute('data-preset', preset[0]);
      return node;
    });
    function mark() {
      var current = stored('quelto-shortcut-preset');
      buttons.forEach(function (node) {
        node.setAttribute('aria-pressed', node.getAttribute('data-preset') === current ? 'true' : 'false');
      });
    }
    mark();
    return { node: group(buttons), mark: mark };
  }

  function shortcuts() {
    var buttons = SHORTCUTS.map(shortcutButton);
    var presets = presetChooser(function () {
      buttons.forEach(function (node) { node.__mdShow(); });
      presets.mark();
    });
    var rows = [label(el('div', '__md_set_hint'), 'settingsPanel.shortcutsNote'), row('settingsPanel.scPreset', presets.node)];
    SHORTCUTS.forEach(function (spec, at) { rows.push(row(spec[2], buttons[at])); });
    return section('settingsPanel.shortcuts', rows);
  }

  // ---- the panel ----
  window.__mdUiSaveError = function (error) {
    ui.toast(t('common.saveFailed', { msg: error && error.message ? error.message : String(error || '') }), 'error');
  };

  function settled(promise) { return promise.then(function (value) { return value; }, function () { return null; }); }

  window.__mdOpenSettings = function () {
    var body = el('div', '__md_settings');
    body.id = '__md_settings';
    var shown = ui.dialog({ name: 'settings', titleKey: 'settingsPanel.title', body: body });
    function draw() {
      return Promise.all([settled(getJson('/_settings/status')), settled(getJson('/_linebreak')),
        settled(getJson('/_font_config')), settled(getJson('/_fonts'))]).then(function (answers) {
        var status = answers[0];
        body.textContent = '';
        body.appendChild(appearance());
        body.appendChild(language(status || {}));
        body.appendChild(typography(answers[3] ? answers[3].fonts || [] : [], answers[2]));
        body.appendChild(editing(answers[1]));
        body.appendChild(features(status));
        if (status) body.appendChild(integration(status, draw));
        body.appendChild(icon(status));
        var kit = { row: row, section: section, toggle: toggle, actionButton: actionButton, group: group, failed: failed };
        if (window.__mdSettingsEngines) body.appendChild(window.__mdSettingsEngines(kit));
        if (window.__mdSettingsExtensions) body.appendChild(window.__mdSettingsExtensions(kit));
        body.appendChild(shortcuts());
        body.setAttribute('data-ready', '1');
      });
    }
    draw();
    return shown;
  };
})();
