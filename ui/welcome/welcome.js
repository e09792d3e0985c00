// The welcome and settings page: association card, open mode, settings dialog, toasts, Escape.
(function () {
  'use strict';
  var i18n = window.__i18n || {};
  function t(key, values) {
    var text = Object.prototype.hasOwnProperty.call(i18n, key) ? String(i18n[key]) : key;
    if (values) Object.keys(values).forEach(function (name) { text = text.split('{' + name + '}').join(values[name]); });
    return text;
  }
  function $(id) { return document.getElementById(id); }
  function post(message) { if (window.ipc && window.ipc.postMessage) window.ipc.postMessage(message); }
  function inMainWindow() { return /[?&]dialog=1(&|$)/.test(location.search) || window.__mdWelcomeDialog === true; }

  document.querySelectorAll('[data-i18n]').forEach(function (element) {
    var key = element.getAttribute('data-i18n');
    if (Object.prototype.hasOwnProperty.call(i18n, key)) element.textContent = t(key);
  });

  var toastTimer = null;
  function toast(text, failed) {
    var box = $('toast');
    box.textContent = text;
    box.classList.toggle('error', !!failed);
    box.classList.remove('hidden');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { box.classList.add('hidden'); }, failed ? 4000 : 2400);
  }
  function postJson(url, body) {
    return fetch(url, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })
      .then(function (response) { return response.json(); });
  }

  // Open mode: single file or tabs.
  var tabsEnabled = window.__mdWelcomeTabsEnabled === true;
  var modeBusy = false;
  function paintMode() {
    document.querySelectorAll('.mode-choice').forEach(function (button) {
      button.classList.toggle('active', (button.getAttribute('data-mode') === 'tabs') === tabsEnabled);
    });
  }
  document.querySelectorAll('.mode-choice').forEach(function (button) {
    button.addEventListener('click', function () {
      var wantTabs = button.getAttribute('data-mode') === 'tabs';
      if (modeBusy || wantTabs === tabsEnabled) return;
      modeBusy = true;
      postJson('/_settings/action', { action: 'set_tabs', enabled: wantTabs }).then(function (answer) {
        if (!answer || answer.ok !== true) throw new Error((answer && (answer.error || answer.message)) || 'failed');
        tabsEnabled = wantTabs;
        paintMode();
        toast(t(wantTabs ? 'welcome.modeTabsToast' : 'welcome.modeWindowToast'));
      }).catch(function (error) {
        toast(t('common.operationFailed', { msg: error.message }), true);
      }).then(function () { modeBusy = false; });
    });
  });
  paintMode();

  // Association card actions.
  document.querySelectorAll('[data-welcome-action]').forEach(function (button) {
    button.addEventListener('click', function () {
      var action = button.getAttribute('data-welcome-action');
      fetch('/_welcome/action?action=' + encodeURIComponent(action), { method: 'POST' })
        .then(function (response) { return response.json(); })
        .then(function (answer) {
          if (answer.ok && answer.guide) {
            $('guide-text').textContent = answer.message;
            $('guide-overlay').classList.remove('hidden');
          } else if (answer.ok) {
            location.reload();
          } else {
            alert(t('common.operationFailed', { msg: answer.error }));
          }
        })
        .catch(function (error) { alert(t('common.operationFailed', { msg: error.message })); });
    });
  });
  $('guide-refresh').addEventListener('click', function () { location.reload(); });

  $('demo-link').addEventListener('click', function (event) {
    event.preventDefault();
    post('external:' + this.getAttribute('data-url'));
  });

  // Settings dialog.
  function badge(element, on, onKey, offKey) {
    element.textContent = t(on ? onKey : offKey);
    element.classList.toggle('on', !!on);
  }
  function refreshStatus() {
    return fetch('/_settings/status').then(function (response) { return response.json(); }).then(function (status) {
      badge($('ctx-badge'), status.ctx_installed, 'settings.installed', 'settings.notInstalled');
      badge($('default-badge'), status.is_default, 'settings.isSet', 'settings.notSet');
      $('reset-icon').disabled = !status.custom_app_icon;
      $('lang-select').value = status.language || '';  // none: the system's language
    }).catch(function () {});
  }
  function openSettings() {
    $('settings-dialog').classList.remove('hidden');
    refreshStatus();
  }
  function closeSettings() { $('settings-dialog').classList.add('hidden'); }
  $('open-settings').addEventListener('click', openSettings);
  $('close-settings').addEventListener('click', closeSettings);
  document.querySelectorAll('[data-settings-action]').forEach(function (button) {
    button.addEventListener('click', function () {
      var action = button.getAttribute('data-settings-action');
      postJson('/_settings/action', { action: action }).then(function (answer) {
        toast(answer.message || answer.error || '', answer.ok !== true);
        if (answer.ok === true && action === 'set_default') location.reload();
        else refreshStatus();
      }).catch(function (error) { toast(t('common.operationFailed', { msg: error.message }), true); });
    });
  });
  $('lang-select').addEventListener('change', function () {
    postJson('/api/lang', { lang: this.value }).then(function () { location.reload(); })
      .catch(function (error) { toast(t('common.operationFailed', { msg: error.message }), true); });
  });
  $('pick-icon').addEventListener('click', function () { post('pick-app-icon'); });
  $('reset-icon').addEventListener('click', function () { post('reset-app-icon'); });
  window.__mdAppIconUpdated = function (ok, error) {
    if (ok) {
      $('app-icon').src = '/_app_icon?' + Date.now();
      toast(t('settings.appIconApplied'));
      refreshStatus();
    } else if (error) {
      toast(t('settings.appIconInvalid', { msg: error }), true);
    }
  };
  if (/[?&]settings=1(&|$)/.test(location.search)) openSettings();

  document.addEventListener('keydown', function (event) {
    if (event.key !== 'Escape') return;
    if (!$('guide-overlay').classList.contains('hidden')) return $('guide-overlay').classList.add('hidden');
    if (!$('settings-dialog').classList.contains('hidden')) return closeSettings();
    if (inMainWindow()) return window.parent.postMessage('quelto-welcome-close', '*');
    document.body.classList.add('fade-out');
    setTimeout(function () { post('exit'); }, 150);
  });
})();
