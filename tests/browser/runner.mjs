// node tests/browser/runner.mjs NAME FILE: one browser test file under node's test
// runner, as CTest runs it. The file runs in this node's child itself (not under
// --test, whose file-level summary a file that ends early with exit code 0 still gets),
// so the runner's summary comes only at the file's end. Its output (TAP, node's
// reporter for a run that is not a terminal) is shown as it comes; the run passes only
// if the summary came, counts at least one case and no failed or cancelled one, and
// node ended with 0. Its last line says how many cases ran and passed, or why the run
// failed: without the summary, the run did not reach its end, whatever exit code came
// back.
import { spawn } from 'node:child_process';

const [name, file] = process.argv.slice(2);
if (!name || !file) {
    console.error('usage: node tests/browser/runner.mjs NAME FILE');
    process.exit(2);
}

const child = spawn(process.execPath, ['--test-reporter=tap', file],
    { stdio: ['ignore', 'pipe', 'inherit'] });
let output = '';
child.stdout.on('data', (chunk) => {
    process.stdout.write(chunk);
    output += chunk.toString('utf8');
});
const [code, signal] = await new Promise((resolve) =>
    child.on('close', (exitCode, exitSignal) => resolve([exitCode, exitSignal])));

// The summary the runner writes last, one "# key N" line a count, top level only.
const summary = {};
for (const line of output.split('\n')) {
    const match = /^# (tests|pass|fail|cancelled|skipped|todo) (\d+)\s*$/.exec(line);
    if (match) summary[match[1]] = Number(match[2]);
}
const ended = signal ? `node ended by ${signal}` : `exit code ${code}`;
const faults = [];
if (!('tests' in summary) || !('pass' in summary) || !('fail' in summary)) {
    // The cases that reported before the end came: TAP's top-level result lines.
    const reported = output.split('\n').map((line) => /^(?:not )?ok \d+ - (.*)$/.exec(line))
        .filter(Boolean).map((match) => match[1]);
    faults.push('the test runner wrote no summary: the run did not reach its end; '
        + (reported.length ? `the cases that reported before it ended: ${reported.join(', ')}`
            : 'no case reported before it ended'));
} else {
    if (summary.tests === 0) faults.push('it ran no case');
    if (summary.fail > 0) faults.push(`${summary.fail} case(s) failed`);
    if (summary.cancelled > 0) faults.push(`${summary.cancelled} case(s) cancelled before their end`);
    const accounted = summary.pass + summary.fail + (summary.cancelled ?? 0)
        + (summary.skipped ?? 0) + (summary.todo ?? 0);
    if (accounted !== summary.tests) {
        faults.push(`the summary counts ${summary.tests} cases but accounts for ${accounted}`);
    }
}
if (faults.length === 0 && code === 0) {
    const skipped = summary.skipped ? ` (${summary.skipped} skipped)` : '';
    console.log(`browser-run: ${name}: ${summary.tests} cases ran, ${summary.pass} passed${skipped}`);
    process.exit(0);
}
console.log(`browser-run: ${name}: FAILED (${ended})${faults.length ? ': ' : ''}${faults.join('; ')}`
    + ('tests' in summary ? `; ${summary.pass ?? 0} of ${summary.tests} cases passed` : ''));
process.exit(1);
