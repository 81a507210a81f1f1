// The program's texts as the resource script gives them to the Windows program: the
// string table, the menu, the accelerators and the About box of app/res/glimwax.rc, with
// the ids of app/resource.h and the version line of app/glimwax_version.h.in.
import fs from 'node:fs';
import path from 'node:path';

// The project's version, from project() in the top-level CMakeLists.txt.
function projectVersion(sourceDir) {
  const text = fs.readFileSync(path.join(sourceDir, 'CMakeLists.txt'), 'utf8');
  const found = /project\(\s*Glimwax\s+VERSION\s+([0-9.]+)/.exec(text);
  if (!found) throw new Error('no project(Glimwax VERSION ...) in CMakeLists.txt');
  return found[1];
}

// #define NAME value lines, values as written (strings keep their quotes).
function defines(file, substitutions = {}) {
  let text = fs.readFileSync(file, 'utf8');
  for (const [name, value] of Object.entries(substitutions)) text = text.replaceAll(`@${name}@`, value);
  const found = {};
  for (const match of text.matchAll(/^#define\s+(\w+)\s+(.+?)\s*(?:\/\/.*)?$/gm)) found[match[1]] = match[2];
  return found;
}

// A resource script string: its quotes off and a doubled quote made one.
const unquote = (literal) => literal.slice(1, -1).replaceAll('""', '"');

// The text a label with a mnemonic shows: the ampersands gone, a doubled one kept.
export function shownText(text) {
  return text.replace(/&(&?)/g, '$1');
}

// The letter a label's single ampersand marks, or null.
export function mnemonicOf(text) {
  const found = /&([^&])/.exec(text.replaceAll('&&', ''));
  return found ? found[1] : null;
}

export function readResources(sourceDir) {
  const ids = defines(path.join(sourceDir, 'app/resource.h'));
  const version = defines(path.join(sourceDir, 'app/glimwax_version.h.in'), {
    PROJECT_VERSION: projectVersion(sourceDir),
  });
  const script = fs.readFileSync(path.join(sourceDir, 'app/res/glimwax.rc'), 'utf8').replace(/^\s*\/\/.*$/gm, '');
  const value = (token) => {
    token = token.trim();
    if (token.startsWith('"')) return unquote(token);
    if (token in version) return value(version[token]);
    if (token in ids) return Number(ids[token]);
    return /^-?\d+$/.test(token) ? Number(token) : token;
  };
  const block = (header) => {
    const start = script.search(header);
    if (start < 0) throw new Error(`no ${header} in glimwax.rc`);
    const begin = script.indexOf('BEGIN', start);
    let depth = 0;
    for (const match of script.slice(begin).matchAll(/\b(BEGIN|END)\b/g)) {
      depth += match[1] === 'BEGIN' ? 1 : -1;
      if (depth === 0) return { head: script.slice(start, begin), body: script.slice(begin + 5, begin + match.index) };
    }
    throw new Error(`${header} in glimwax.rc has no END`);
  };

  const strings = {};
  for (const match of block(/^STRINGTABLE\b/m).body.matchAll(/^\s*(\w+)\s+("(?:[^"]|"")*")/gm)) {
    strings[value(match[1])] = unquote(match[2]);
  }

  const menu = [];
  for (const line of block(/^\s*IDC_GLIMWAX\s+MENU\b/m).body.split('\n')) {
    const popup = /^\s*POPUP\s+("(?:[^"]|"")*")/.exec(line);
    const item = /^\s*MENUITEM\s+("(?:[^"]|"")*")\s*,\s*(\w+)/.exec(line);
    if (popup) menu.push({ text: unquote(popup[1]), items: [] });
    if (item) menu.at(-1).items.push({ text: unquote(item[1]), command: value(item[2]) });
  }

  const accelerators = [];
  for (const match of block(/^\s*IDC_GLIMWAX\s+ACCELERATORS\b/m).body.matchAll(/^\s*("(?:[^"]|"")*")\s*,\s*(\w+)\s*,(.*)$/gm)) {
    const options = match[3].split(',').map((o) => o.trim());
    accelerators.push({ character: unquote(match[1]), command: value(match[2]), alt: options.includes('ALT'), ascii: options.includes('ASCII') });
  }

  const dialog = block(/^\s*IDD_ABOUTBOX\s+DIALOGEX\b/m);
  const caption = /^\s*CAPTION\s+("(?:[^"]|"")*")/m.exec(dialog.head);
  const controls = [];
  for (const match of dialog.body.matchAll(/^\s*(LTEXT|DEFPUSHBUTTON|PUSHBUTTON|CONTROL)\s+([^,]+),\s*([^,]+),/gm)) {
    controls.push({ type: match[1], text: value(match[2]), id: value(match[3]) });
  }

  return {
    title: strings[ids.IDS_APP_TITLE] ?? strings[Number(ids.IDS_APP_TITLE)],
    ids: Object.fromEntries(Object.entries(ids).map(([name, v]) => [name, Number(v)])),
    menu,
    accelerators,
    about: {
      caption: caption ? unquote(caption[1]) : null,
      texts: controls.filter((c) => c.type === 'LTEXT').map((c) => c.text),
      button: controls.find((c) => c.type === 'DEFPUSHBUTTON')?.text ?? null,
    },
  };
}

// The page's own lines, beside the script's texts: how a visitor begins, where the rest is
// told (the menu's way to the About box), and the end after File, Exit.
export function pageLines(resources) {
  const help = resources.menu.find((menu) => menu.items.some((item) => item.command === resources.ids.IDM_ABOUT));
  const about = help.items.find((item) => item.command === resources.ids.IDM_ABOUT);
  const way = `${shownText(help.text)} > ${shownText(about.text).replace(/[ .]+$/, '')}`;
  return {
    firstTime: `Click or tap to release a glyph. ${way} tells the rest.`,
    ended: `${resources.title} has ended. Reload the page to start it again.`,
  };
}
