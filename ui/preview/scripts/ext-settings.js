// The extensions section of the settings panel: the installed extensions with their switches,
// permissions, last errors and settings, the plugins folder and the sample extension; and the store's
// extensions with their install counts, to install or update. Changes take effect at the next page
// load. The panel calls window.__mdSettingsExtensions with its controls.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;
  var el = ui.el;
  var label = ui.label;
  var t = ui.t;

  function call(op, fields) {
    var body = { op: op };
    Object.keys(fields || {}).forEach(function (key) { body[key] = fields[key]; });
    return fetch('/_ext/api', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
      .then(function (response) { return response.json(); })
      .then(function (answer) {
        if (!answer || answer.ok === false) throw new Error((answer && answer.error) || 'bad-response');
        return answer;
      });
  }

  function permissionsText(ext) {
    var permissions = ext.permissions || {};
    var parts = [];
    if (permissions.fs && permissions.fs.length) {
      parts.push(t(permissions.fsWritable ? 'settingsPanel.extPermFs' : 'settingsPanel.extPermFsRo') + ': ' +
        permissions.fs.join(', '));
    }
    if (permissions.open) parts.push(t('settingsPanel.extPermOpen'));
    return parts.join(' · ');
  }

  // A stored setting as an input of its kind; texts and numbers save when they change.
  function settingInput(ext, key, value, kit) {
    function save(next) { return call('setting_set', { id: ext.id, key: key, value: next }); }
    if (typeof value === 'boolean') return kit.toggle('ext_' + ext.id + '_' + key, value, save);
    var input = el('input', typeof value === 'number' ? '__md_input __md_number' : '__md_input');
    input.type = typeof value === 'number' ? 'number' : 'text';
    input.name = 'ext_' + ext.id + '_' + key;
    input.value = value === null || value === undefined ? '' : typeof value === 'object' ? JSON.stringify(value) : String(value);
    if (typeof value === 'object' && value !== null) {
      input.disabled = true;  // structured values belong to the extension's own interface
      return input;
    }
    input.addEventListener('change', function () {
      save(typeof value === 'number' ? Number(input.value) || 0 : input.value).then(function () {
        ui.toast(t('settingsPanel.extRestartHint'));
      }, kit.failed);
    });
    return input;
  }

  function extensionRows(ext, kit) {
    var title = el('div', '__md_set_text');
    title.appendChild(el('span', '__md_set_label', ext.name + (ext.version ? ' ' + ext.version : '')));
    var notes = [ext.id];
    if (!ext.supported) notes.push(t('settingsPanel.extUnsupported'));
    if (ext.modified) notes.push(t('settingsPanel.extLocalModified'));
    if (ext.revoked) notes.push(t('settingsPanel.extRevokedHint', { reason: ext.revoked }));
    var permissions = permissionsText(ext);
    if (permissions) notes.push(permissions);
    title.appendChild(el('span', '__md_set_hint', notes.join(' · ')));
    if (ext.lastError) title.appendChild(el('span', '__md_set_hint __md_ext_error', t('settingsPanel.extLastError', { msg: ext.lastError })));
    var enabled = kit.toggle('ext_enabled_' + ext.id, ext.enabled, function (on) {
      return call('set_enabled', { id: ext.id, enabled: on }).then(function () { ui.toast(t('settingsPanel.extRestartHint')); });
    });
    var line = el('div', '__md_set_row __md_ext_row');
    line.setAttribute('data-ext', ext.id);
    line.appendChild(title);
    line.appendChild(enabled);
    var rows = [line];
    Object.keys(ext.settings || {}).forEach(function (key) {
      var setting = el('div', '__md_set_row __md_ext_setting');
      setting.appendChild(el('span', '__md_set_hint', key));
      setting.appendChild(settingInput(ext, key, ext.settings[key], kit));
      rows.push(setting);
    });
    return rows;
  }

  // ---- the store ----
  function storeNotes(item) {
    var notes = [item.id];
    if (item.tagline) notes.unshift(item.tagline);
    if (typeof item.installs === 'number') notes.push(t('settingsPanel.extInstalls', { count: item.installs }));
    if (item.update) notes.push(t('settingsPanel.extUpdateFrom', { from: item.updateFrom, version: item.version }));
    if (item.modified) notes.push(t('settingsPanel.extLocalModified'));
    if (item.blocked === 'revoked') {
      notes.push(t('settingsPanel.extStoreRevoked') + (item.revoked ? ': ' + item.revoked : ''));
    } else if (item.blocked === 'host-too-old') {
      notes.push(t('settingsPanel.extUnsupported'));
    } else if (item.blocked) {
      notes.push(t('settingsPanel.extInstallFail', { msg: ui.errorText(item.blocked) }));
    }
    if (item.installedRevoked && item.blocked !== 'revoked') {
      notes.push(t('settingsPanel.extRevokedHint', { reason: item.installedRevoked }));
    }
    return notes.join(' · ');
  }

  // Install or update to the listed version; `done` redraws both lists.
  function installButton(item, done) {
    var button = label(ui.button(''), item.update ? 'settingsPanel.extUpdate' : 'settingsPanel.extInstall');
    button.className += ' __md_store_install';
    button.addEventListener('click', function () {
      button.disabled = true;
      call('install_from_store', { id: item.id, version: item.version }).then(function (answer) {
        var text = answer.updated ? t('settingsPanel.extUpdateOk', { name: item.name, version: answer.version })
          : t('settingsPanel.extInstallOk', { name: item.name });
        ui.toast(text + ' · ' + t('settingsPanel.extRestartHint'));
        return done();
      }, function (error) {
        button.disabled = false;
        ui.toast(t('settingsPanel.extInstallFail', { msg: ui.errorText(error.message) }), 'error');
      });
    });
    return button;
  }

  function storeRow(item, done) {
    var title = el('div', '__md_set_text');
    var shown = item.installedVersion || item.version;
    title.appendChild(el('span', '__md_set_label', item.name + (shown ? ' ' + shown : '')));
    title.appendChild(el('span', '__md_set_hint', storeNotes(item)));
    var line = el('div', '__md_set_row __md_store_row');
    line.setAttribute('data-store-ext', item.id);
    line.appendChild(title);
    if (item.version && (item.update || !item.installed)) {
      line.appendChild(installButton(item, done));
    } else if (item.installed && !item.blocked) {
      line.appendChild(label(el('span', '__md_set_hint __md_store_current'), 'settingsPanel.extUpToDate'));
    }
    return line;
  }

  function drawStore(list, answer, done) {
    list.textContent = '';
    if (answer.source === 'offline' || answer.ok === false) {
      list.appendChild(el('div', '__md_set_hint __md_ext_error', t('settingsPanel.extStoreOffline') +
        (answer.error ? ' (' + answer.error + ')' : '')));
    } else if (!answer.plugins.length) {
      list.appendChild(label(el('div', '__md_set_hint'), 'settingsPanel.extStoreEmpty'));
    }
    (answer.plugins || []).forEach(function (item) { list.appendChild(storeRow(item, done)); });
    list.setAttribute('data-ready', '1');
  }

  // Two panes, one shown: the installed extensions and the store's.
  function tabs(panes) {
    var buttons = panes.map(function (pane) {
      var button = label(ui.button(''), pane[0]);
      button.className += ' __md_ext_tab';
      button.addEventListener('click', function () { show(pane); });
      return button;
    });
    function show(chosen) {
      panes.forEach(function (pane, at) {
        pane[1].hidden = pane !== chosen;
        buttons[at].setAttribute('aria-pressed', pane === chosen ? 'true' : 'false');
      });
    }
    show(panes[0]);
    return buttons;
  }

  // kit: the panel's { row, section, toggle, actionButton, group, failed }.
  window.__mdSettingsExtensions = function (kit) {
    var list = el('div', '__md_ext_list');
    list.appendChild(label(el('div', '__md_set_hint'), 'settingsPanel.extLoading'));
    var store = el('div', '__md_store_list');
    store.appendChild(label(el('div', '__md_set_hint'), 'settingsPanel.extStoreLoading'));
    // The store list first: building it applies the store's revocations, which the installed list shows.
    function draw() {
      return call('store_list').then(function (answer) { drawStore(store, answer, draw); }, function (error) {
        drawStore(store, { ok: false, error: error.message }, draw);
      }).then(function () { return call('list'); }).then(function (answer) {
        list.textContent = '';
        if (!answer.exts.length) list.appendChild(label(el('div', '__md_set_hint'), 'settingsPanel.extEmpty'));
        answer.exts.forEach(function (ext) { extensionRows(ext, kit).forEach(function (row) { list.appendChild(row); }); });
        list.setAttribute('data-ready', '1');
      }, kit.failed);
    }
    var tools = kit.group([
      kit.actionButton('settingsPanel.extOpenDir', function () {
        call('open_dir').catch(kit.failed);
      }),
      kit.actionButton('settingsPanel.extSample', function () {
        call('install_sample').then(function (answer) {
          ui.toast(answer.kept ? t('settingsPanel.extSampleKept')
            : t('settingsPanel.extSampleDone', { sample: answer.dir }) + ' · ' + t('settingsPanel.extRestartHint'));
          return draw();
        }, kit.failed);
      }),
      kit.actionButton('settingsPanel.extRescan', draw)
    ]);
    var installed = el('div', '__md_ext_pane');
    installed.appendChild(kit.row('settingsPanel.extDir', tools, 'settingsPanel.extHint'));
    installed.appendChild(list);
    var available = el('div', '__md_ext_pane');
    available.appendChild(label(el('div', '__md_set_hint'), 'settingsPanel.extStoreHint'));
    available.appendChild(store);
    draw();
    var switcher = kit.group(tabs([['settingsPanel.extTabInstalled', installed], ['settingsPanel.extTabAvailable', available]]));
    switcher.className += ' __md_ext_tabs';
    var section = kit.section('settingsPanel.extensions', [switcher, installed, available]);
    section.id = '__md_set_extensions';
    return section;
  };
})();
