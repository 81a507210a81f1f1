// Keys as the tests name them (playwright's names: 'Space', 'Enter', 'Alt+Shift+Slash',
// 'Digit1', 'a'), as the key values of WebDriver's key actions, for the engines driven
// through WebDriver. The main Enter key is '\uE006' (WebDriver's '\uE007' is the keypad's,
// which the page sees with the code NumpadEnter); Space is the character itself.
// What no engine driven through WebDriver's key actions can send.
export const cannotByKeyActions = {
  keyPlace: 'WebDriver key actions send a key by its character; its place (code) and key code follow from it, so no key of another layout or a Mac\'s Option can be sent',
};

const named = {
  Space: ' ',
  Enter: '\uE006',
  Escape: '\uE00C',
  Backspace: '\uE003',
  Tab: '\uE004',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Home: '\uE011',
  End: '\uE010',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  Delete: '\uE017',
  Insert: '\uE016',
  NumpadEnter: '\uE007',
  NumpadAdd: '\uE025',
  NumpadSubtract: '\uE027',
  F10: '\uE03A',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Meta: '\uE03D',
  Slash: '/',
  Period: '.',
  Comma: ',',
  Minus: '-',
  Equal: '=',
  Backquote: '`',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
};
// What a US keyboard's Shift makes of a key's character.
const shifted = { '/': '?', '.': '>', ',': '<', '-': '_', '=': '+', '`': '~', '[': '{', ']': '}', '\\': '|', ';': ':', "'": '"', 1: '!', 2: '@', 3: '#', 4: '$', 5: '%', 6: '^', 7: '&', 8: '*', 9: '(', 0: ')' };

function valueOf(name) {
  if (name in named) return named[name];
  const digit = /^Digit([0-9])$/.exec(name);
  if (digit) return digit[1];
  const letter = /^Key([A-Z])$/.exec(name);
  if (letter) return letter[1].toLowerCase();
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for "${name}"`);
}

// 'Alt+Shift+Slash' as the key values to press in order (modifiers first) and let go in
// the reverse order.
export function webDriverKeys(combination) {
  const parts = combination === '+' ? ['+'] : combination.split('+');
  const modifiers = parts.slice(0, -1).map(valueOf);
  let key = valueOf(parts.at(-1));
  if (parts.includes('Shift') && key in shifted) key = shifted[key];
  else if (parts.includes('Shift') && /^[a-z]$/.test(key)) key = key.toUpperCase();
  return [...modifiers, key];
}

// A press of the combination as WebDriver key actions: down in order, up in reverse.
export function pressActions(combination) {
  const values = webDriverKeys(combination);
  return [...values.map((value) => ({ type: 'keyDown', value })), ...values.reverse().map((value) => ({ type: 'keyUp', value }))];
}
