// A command line split into words as a POSIX shell splits it (quotes, backslashes, line
// continuations), and words quoted back so that a shell gives them unchanged.

/** The words of `text`; throws on an unterminated quote. */
export function splitWords (text)
{
    const words = [];
    let word = null;
    let i = 0;
    const add = (characters) => { word = (word ?? '') + characters; };

    while (i < text.length)
    {
        const c = text[i];
        if (c === '\\')
        {
            if (text[i + 1] === '\n')
                i += 2; // a continued line
            else
            {
                add (text[i + 1] ?? '');
                i += 2;
            }
        }
        else if (c === "'")
        {
            const end = text.indexOf ("'", i + 1);
            if (end < 0)
                throw new Error ("a ' quote is not closed");
            add (text.slice (i + 1, end));
            i = end + 1;
        }
        else if (c === '"')
        {
            let j = i + 1, quoted = '';
            while (j < text.length && text[j] !== '"')
            {
                if (text[j] === '\\' && '"\\$`\n'.includes (text[j + 1] ?? ''))
                {
                    if (text[j + 1] !== '\n')
                        quoted += text[j + 1];
                    j += 2;
                }
                else
                    quoted += text[j++];
            }
            if (j >= text.length)
                throw new Error ('a " quote is not closed');
            add (quoted);
            i = j + 1;
        }
        else if (/\s/.test (c))
        {
            if (word !== null)
                words.push (word);
            word = null;
            ++i;
        }
        else
        {
            add (c);
            ++i;
        }
    }
    if (word !== null)
        words.push (word);
    return words;
}

/** `word` as a shell reads it back: bare when safe, else in single quotes. */
export function quoteWord (word)
{
    if (/^[A-Za-z0-9_@%+=:,./-]+$/.test (word))
        return word;
    return "'" + word.replace (/'/g, "'\\''") + "'";
}
