// quellar-render's command line for the page's settings, and back: the options as the renderer
// takes them (--preset NAME|INDEX, --set ID=VALUE repeated, --float or --bits 16|24,
// --block-size N, the rest accepted and named as having no effect here).

import { splitWords, quoteWord } from './shell-words.js';
import { float32Text, parseWholeNumber } from './number-text.js';

const optionsWithValue = new Set (['--preset', '--set', '--bits', '--block-size', '--tail', '--plugin', '--out-dir', '--jobs', '-j', '--demo', '--analyse', '--analyze']);
const flags = new Set (['--float', '--force', '--allow-truncated', '--quiet', '-q', '--list-rooms', '--list-params', '--help', '-h', '--version']);
const noEffectHere = {
    '--tail': 'the page always renders the whole tail the reverb reports',
    '--plugin': 'the page has the reverb built in',
    '--out-dir': 'the page renders one file at a time',
    '--jobs': 'the page renders one file at a time',
    '-j': 'the page renders one file at a time',
    '--demo': 'choose "Demo phrase" on the page for the demo',
    '--analyse': 'the page draws no analysis',
    '--analyze': 'the page draws no analysis',
    '--list-rooms': 'the rooms are in the room selector',
    '--list-params': 'the parameters are the controls',
    '--help': 'nothing to render',
    '-h': 'nothing to render',
    '--version': 'nothing to render',
};

/** The command line that renders the same as the page: the room by name, each other value
    the page holds exactly, the page's block size and sample format. */
export function formatCommandLine ({ tables, room, writes, format, inputName, outputName, demo })
{
    const words = ['quellar-render'];
    if (demo)
        words.push ('--demo', 'demo');
    else
        words.push (quoteWord (inputName), quoteWord (outputName));
    words.push ('--preset', '"' + tables.rooms[room] + '"');
    for (const { index, value } of writes)
        words.push ('--set', tables.parameters[index].id + '=' + float32Text (value));
    words.push ('--block-size', String (tables.renderOptions.blockSize));
    if (format === 'float32')
        words.push ('--float');
    return words.join (' ');
}

function roomList (tables)
{
    return tables.rooms.map ((name, index) => `${index} "${name}"`).join (', ');
}

/** The room named `text` (any case) or numbered from 0, as --preset takes it. */
function findRoom (text, tables)
{
    const wanted = text.trim().toLowerCase();
    const named = tables.rooms.findIndex ((name) => name.toLowerCase() === wanted);
    if (named >= 0)
        return named;
    const number = parseWholeNumber (text);
    if (number !== null && Number.isInteger (number) && number >= 0 && number < tables.rooms.length)
        return number;
    throw new Error (`unknown preset '${text}' (valid: ${roomList (tables)})`);
}

/** One --set, checked against the parameter table and clamped to its range, as the renderer does. */
function parseWrite (argument, tables, notes)
{
    const equals = argument.indexOf ('=');
    if (equals <= 0)
        throw new Error (`--set expects ID=VALUE, got '${argument}'`);
    const id = argument.slice (0, equals).trim();
    const valueText = argument.slice (equals + 1);
    const index = tables.parameters.findIndex ((parameter) => parameter.id === id);
    if (index < 0)
        throw new Error (`unknown parameter ID '${id}' (valid: ${tables.parameters.map ((p) => p.id).join (', ')})`);

    const parameter = tables.parameters[index];
    const number = parseWholeNumber (valueText);
    if (number === null)
        throw new Error (`--set ${id}: '${valueText}' is not a number (the value is in the parameter's own unit)`);
    let value = Math.fround (number);
    if (parameter.choices !== null)
        value = Math.round (value);
    const clamped = Math.min (parameter.max, Math.max (parameter.min, value));
    if (clamped !== value)
        notes.push (`--set ${id}: ${valueText.trim()} is outside ${float32Text (parameter.min)} .. ${float32Text (parameter.max)}, clamped to ${float32Text (clamped)}`);
    return { index, value: clamped };
}

/** The words of a command line as option and value pairs, files, and the options' own errors. */
function readOptions (words)
{
    const options = [];
    let onlyFiles = false;
    for (let i = 0; i < words.length; ++i)
    {
        const word = words[i];
        if (onlyFiles || word === '-' || ! word.startsWith ('-'))
        {
            options.push ({ name: null, value: word });
            continue;
        }
        if (word === '--')
        {
            onlyFiles = true;
            continue;
        }
        const equals = word.indexOf ('=');
        const name = word.startsWith ('--') && equals > 0 ? word.slice (0, equals) : word;
        const shortJobs = /^-j(\d+)$/.exec (word);
        if (shortJobs)
            options.push ({ name: '-j', value: shortJobs[1] });
        else if (optionsWithValue.has (name))
        {
            if (name !== word)
                options.push ({ name, value: word.slice (equals + 1) });
            else if (i + 1 < words.length)
                options.push ({ name, value: words[++i] });
            else
                throw new Error (`${name} needs a value`);
        }
        else if (flags.has (word))
            options.push ({ name: word, value: null });
        else
            throw new Error (`unknown option '${word}' (quellar-render has no such option)`);
    }
    return options;
}

/** A pasted command line read as quellar-render reads it. Returns the room (null: the
    plug-in's own), the writes, the sample format asked for (null: unchanged) and notes about
    what it changed or ignored; throws with the renderer's kind of message for a bad line. */
export function parseCommandLine (text, tables)
{
    let words = splitWords (text);
    if (words.length > 0 && /(^|\/)quellar-render$/.test (words[0]))
        words = words.slice (1);
    if (words.length === 0)
        throw new Error ('the command line is empty');

    const notes = [];
    const writes = [];
    let room = null, format = null, bits = null, sawFloat = false;
    const ignored = new Map();

    for (const { name, value } of readOptions (words))
    {
        if (name === null)
            continue; // an input or output file
        if (name === '--preset')
            room = findRoom (value, tables);
        else if (name === '--set')
            writes.push (parseWrite (value, tables, notes));
        else if (name === '--float')
            sawFloat = true;
        else if (name === '--bits')
        {
            if (value !== '16' && value !== '24')
                throw new Error (`--bits: ${value} not in {16, 24}`);
            bits = Number (value);
        }
        else if (name === '--block-size')
        {
            const size = parseWholeNumber (value);
            if (size === null || ! Number.isInteger (size) || size < 1 || size > 65536)
                throw new Error (`--block-size: ${value} not in 1 to 65536`);
            if (size !== tables.renderOptions.blockSize)
                notes.push (`--block-size ${size}: the page renders in blocks of ${tables.renderOptions.blockSize}; the renderer gives the same samples for any block size`);
        }
        else if (name in noEffectHere)
            ignored.set (name, noEffectHere[name]);
    }

    if (sawFloat && bits !== null)
        throw new Error ('--float and --bits: choose one (--float writes 32-bit float samples)');
    if (sawFloat)
        format = 'float32';
    else if (bits !== null)
    {
        format = 'pcm24';
        if (bits === 16)
            notes.push ('--bits 16: the page writes 24-bit PCM or 32-bit float; 24-bit chosen');
    }

    // A room written with --set is a room choice like --preset; the last one wins.
    const roomIndex = tables.parameters.findIndex ((parameter) => parameter.id === 'verbAlgo');
    for (const write of writes)
        if (write.index === roomIndex)
            room = write.value;

    for (const [name, why] of ignored)
        notes.push (`${name} has no effect here: ${why}`);
    return { room, writes: writes.filter ((write) => write.index !== roomIndex), format, notes };
}
