// The failures the routes report, said in the interface language.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var t = ui.t;

  // The routes answer their failures in the texts they have always had, which the logs share, or
  // with a code; the page knows their forms and says each in the interface language, the system's
  // own words (an error of the file system, a path, a mirror's answer) kept as they came in the
  // named parts of the form. Other texts are shown as they are.
  // [the route's text, the message key ('' for its msg part alone)]; the first form that matches wins.
  var DAMAGED = 'bad-json|bad-schema|mismatch|bad-path|bad-file|bad-base64|missing-manifest|bad-manifest|' +
    'manifest-id-mismatch|manifest-version-mismatch';
  var ROUTE_FAILURES = [
    // the editing, export and settings routes
    [/^(?:保存失败: |写入文件失败：)文件只读$/, 'serverMsg.fileReadOnly'],  // a document the user may not write
    [/^保存失败: (?<msg>.*)$/s, ''],  // the toast that shows it says already that the save failed
    [/^写入文件失败: (?<path>.*): (?<msg>.*)$/s, 'serverMsg.writeFileFailed'],  // a path may hold ": ", the error not
    [/^写入文件失败[:：] ?(?<msg>.*)$/s, 'serverMsg.writeFailed'],
    [/^读取(?:当前)?文件失败[:：] ?(?<msg>.*)$/s, 'serverMsg.readFileFailed'],
    [/^保存配置失败: (?<msg>.*)$/s, 'serverMsg.saveConfigFailed'],
    [/^渲染失败: (?<msg>.*)$/s, 'render.failed'],
    [/^导出任务失败: (?<msg>.*)$/s, 'serverMsg.exportStopped'],
    [/^创建(?:下载|缓存)?目录失败: (?<msg>.*)$/s, 'serverMsg.createFolderFailed'],
    [/^图片数据不是/, 'serverMsg.imageDataInvalid'],
    [/^文档已切换，本次保存已取消$/, 'serverMsg.documentSwitched'],
    [/^文件在读取后已被修改，未写入$/, 'serverMsg.changedSinceRead'],
    [/^非法文件路径$/, 'serverMsg.badDocumentPath'],
    [/^无法确定文件所在目录$/, 'serverMsg.noDocumentFolder'],
    // the version history
    [/^无法解析文件路径：(?<msg>.*)$/s, 'serverMsg.historyPathFailed'],
    [/^历史数据库不可用，无法还原$/, 'serverMsg.historyOffRestore'],
    [/^历史数据库不可用$/, 'serverMsg.historyOff'],
    [/^(?:未找到指定历史版本|版本不存在)$/, 'serverMsg.versionMissing'],
    [/^读取历史版本失败(?:: (?<msg>.*))?$/s, 'serverMsg.versionReadFailed'],
    [/^读取历史库失败(?:: (?<msg>.*))?$/s, 'serverMsg.historyReadFailed'],
    [/^记录还原前抢救版本失败，已中止还原(?:: (?<msg>.*))?$/s, 'serverMsg.safetyVersionFailed'],
    [/^记录还原版本失败（文件已还原）(?:: (?<msg>.*))?$/s, 'serverMsg.restoreUnrecorded'],
    [/^内部错误: (?<msg>.*)$/s, 'serverMsg.internalError'],
    // downloads: the update's installer and check, the engines
    [/^sha256 校验失败（期望 (?<expected>[^…]*)…，实际 (?<actual>[^…]*)…）.*；服务器上已有更新的版本 v(?<version>[^，]+)，/s,
      'serverMsg.checksumNewer'],
    [/^sha256 校验失败（期望 (?<expected>[^…]*)…，实际 (?<actual>[^…]*)…）/, 'serverMsg.checksumMismatch'],
    [/^下载不完整（已接收 (?<received>\d+) \/ 应为 (?<declared>\d+) 字节）/, 'serverMsg.downloadIncomplete'],
    [/^安装包超过大小上限（(?<limit>\d+) 字节）$/, 'serverMsg.installerTooLarge'],
    [/^创建临时文件失败: (?<msg>.*)$/s, 'serverMsg.downloadFileFailed'],
    [/^(?:写盘|刷盘|写入|写入缓存|写入 fallback)失败: (?<msg>.*)$/s, 'serverMsg.storeDownloadFailed'],
    [/^写入 (?<name>.+?) 失败: (?<msg>.*)$/s, 'serverMsg.storeFileFailed'],
    [/^重命名失败: (?<msg>.*)$/s, 'serverMsg.renameFailed'],
    [/^(?:HTTP 客户端构造|创建客户端)失败: (?<msg>.*)$/s, 'serverMsg.clientFailed'],
    [/^请求失败: (?<msg>.*)$/s, 'serverMsg.requestFailed'],
    [/^传输中断: (?<msg>.*)$/s, 'serverMsg.transferCut'],
    [/^响应解析失败: (?<msg>.*)$/s, 'serverMsg.parseFailed'],
    // what one download source did wrong (an entry of the lists below)
    [/^内容校验失败（非完整引擎文件）$/, 'serverMsg.notEngineFile'],
    [/^响应为空$/, 'serverMsg.emptyAnswer'],
    [/^响应过大: 声明 \d+ 字节，上限 (?<limit>\d+) 字节$/, 'serverMsg.answerTooLarge'],
    [/^读取响应失败: 响应超过 (?<limit>\d+) 字节上限$/, 'serverMsg.answerTooLarge'],
    [/^下载过慢: (?<msg>.*)$/s, 'serverMsg.sourceTooSlow'],
    [/^读取响应失败: (?<msg>.*)$/s, 'serverMsg.readResponseFailed'],
    [/^服务器返回错误: (?<msg>.*)$/s, 'serverMsg.serverError'],
    [/^下载失败: (?<sources>.*)$/s, 'serverMsg.mirrorsFailed'],
    [/^下载 (?<name>.+?) 失败: (?<sources>.*)$/s, 'serverMsg.fileMirrorsFailed'],
    [/^商店版由微软商店自动更新$/, 'serverMsg.storeEdition'],
    [/^下载地址不在允许列表内$/, 'serverMsg.urlNotAllowed'],
    [/^缺少 url 或 version$/, 'serverMsg.offerIncomplete'],
    [/^缺少有效的 sha256 校验值$/, 'serverMsg.noChecksum'],
    // the extension store's install codes, some with a detail after ": "
    [/^sha-mismatch(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailChecksum'],
    [/^too-large(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailTooLarge'],
    [/^(?:download-failed|client)(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailDownload'],
    [/^(?:no-such-plugin|bad-id)(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailNotListed'],
    [/^no-version(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailNoVersion'],
    [/^bad-url(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailBadUrl'],
    [/^write-failed(?:: (?<msg>.*))?$/s, 'settingsPanel.extFailWrite'],
    [new RegExp('^(?<code>(?:' + DAMAGED + ')(?:: .*)?)$', 's'), 'settingsPanel.extFailDamaged'],
    // feedback
    [/^设备标识缺失$/, 'serverMsg.feedbackNoDevice'],
    [/^附件最多 (?<count>\d+) 个$/, 'serverMsg.feedbackTooManyFiles'],
    [/^附件信息不完整$/, 'serverMsg.feedbackFileIncomplete'],
    [/^附件类型不支持$/, 'serverMsg.feedbackFileType'],
    [/^附件数据无效$/, 'serverMsg.feedbackFileData'],
    [/^图片附件不能超过 (?<size>\d+MB)$/, 'serverMsg.feedbackImageTooLarge'],
    [/^附件不能超过 (?<size>\d+MB)$/, 'serverMsg.feedbackFileTooLarge'],
    [/^附件总大小不能超过 (?<size>\d+MB)$/, 'serverMsg.feedbackFilesTooLarge'],
    [/^反馈类型不合法$/, 'serverMsg.feedbackKind'],
    [/^反馈内容长度需在 (?<min>\d+)~(?<max>\d+) 字符$/, 'serverMsg.feedbackLength'],
    [/^联系方式过长$/, 'serverMsg.feedbackContactLong'],
    [/^反馈不存在$/, 'serverMsg.feedbackMissing'],
    [/^回复内容不能为空$/, 'serverMsg.feedbackReplyEmpty'],
    [/^回复内容长度需在 (?<min>\d+)~(?<max>\d+) 字符$/, 'serverMsg.feedbackReplyLength']
  ];

  // A download's list of sources, each "address: what it did" joined by "；", as [address, words].
  function sources(list) {
    return list.split('；').map(function (entry) {
      var at = entry.indexOf(': ');
      return at < 0 ? ['', entry] : [entry.slice(0, at), entry.slice(at + 2)];
    });
  }

  function matched(text) {
    for (var i = 0; i < ROUTE_FAILURES.length; i++) {
      var found = ROUTE_FAILURES[i][0].exec(text);
      if (found) return { key: ROUTE_FAILURES[i][1], groups: found.groups || {} };
    }
    return null;
  }

  // A list of sources is said by what went wrong, each reason once; the addresses are the detail.
  function errorText(text) {
    text = String(text || '');
    var found = matched(text);
    if (!found) return text;
    var values = { msg: '' };
    Object.keys(found.groups).forEach(function (name) {
      if (found.groups[name] !== undefined) values[name] = found.groups[name];
    });
    if (values.sources !== undefined) {
      var reasons = [];
      sources(values.sources).forEach(function (source) {
        var said = String(errorText(source[1]));
        if (reasons.indexOf(said) < 0) reasons.push(said);
      });
      values.msg = reasons.join('; ');
      delete values.sources;
    }
    return found.key ? t(found.key, values) : values.msg;
  }

  // The detail behind a download's failure: one line per source, its address and what it did, in
  // the interface language; '' for any other text.
  function errorDetail(text) {
    var found = matched(String(text || ''));
    if (!found || found.groups.sources === undefined) return '';
    return sources(found.groups.sources).map(function (source) {
      return (source[0] ? source[0] + ': ' : '') + errorText(source[1]);
    }).join('\n');
  }

  ui.errorText = errorText;
  ui.errorDetail = errorDetail;
})();
