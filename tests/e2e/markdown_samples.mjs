// Markdown as people write it, for the tests and benches of large documents: READMEs and change logs
// put one after another. The same headings again and again (Installation, Usage, Changelog), long
// lists of links, nested lists, code, tables and quotes; no images (nothing is fetched from outside).
export function readmeLikeDocument(bytes, { title = 'Collected READMEs', end = '' } = {}) {
  const project = (p) => {
    const lines = [`## project-${p}`, '',
      `A small library for [parsing](https://example.org/p${p}/parse) and \`formatting\` things, with **no** dependencies. `
        + `See the [docs](https://docs.example.org/p${p}/) & the [FAQ](#faq).`, '',
      '### Installation', '', '```sh', `npm install project-${p} --save`, '```', '',
      '### Usage', ''];
    for (let k = 0; k < 40; k++) {
      lines.push(`- [\`option-${k}\`](https://example.org/p${p}/docs#option-${k}): sets *option ${k}* of the parser`);
      if (k % 8 === 0) lines.push(`  - nested note ${k} with a [link](https://example.org/n/${p}/${k})`);
    }
    lines.push('', '| Option | Default | Description |', '| --- | --- | --- |');
    for (let k = 0; k < 6; k++) lines.push(`| \`opt${k}\` | \`${k}\` | what option ${k} < ${k + 1} does |`);
    lines.push('', `> **Note** project ${p} follows [semver](https://semver.org/).`, '', '### Changelog', '');
    for (let v = 0; v < 5; v++) {
      lines.push(`#### v1.${p}.${v}`, '', `- Fixed [#${p * 10 + v}](https://github.com/example/p${p}/issues/${v}) when input ends early`,
        `- Added \`--flag-${v}\` (thanks @user${v})`, '');
    }
    return lines.join('\n') + '\n';
  };
  const parts = [`# ${title}\n\n`];
  let length = parts[0].length;
  for (let p = 0; length < bytes; p++) {
    parts.push(project(p));
    length += parts.at(-1).length;
  }
  return parts.join('') + end;
}
