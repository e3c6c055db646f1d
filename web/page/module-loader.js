// The WebAssembly module: compiled once, then instantiated on the page, in the worklet and in the
// render worker from the same compiled code.

import createQuellar from './quellar.mjs';

/** The compiled module, fetched once. */
export async function compileReverbModule (url = 'quellar.wasm')
{
    const response = fetch (url);
    if (WebAssembly.compileStreaming)
    {
        try
        {
            return await WebAssembly.compileStreaming (response);
        }
        catch (streamingFailed)
        {
            // A server that does not say application/wasm: compile from the bytes instead.
            if (! (streamingFailed instanceof TypeError))
                throw streamingFailed;
        }
    }
    const bytes = await (await fetch (url)).arrayBuffer();
    return WebAssembly.compile (bytes);
}

/** A running instance of the compiled module; `extra` is merged into the Module object first. */
export function instantiateReverbModule (compiled, extra = {})
{
    return createQuellar ({
        ...extra,
        instantiateWasm (imports, done)
        {
            WebAssembly.instantiate (compiled, imports).then ((instance) => done (instance));
            return {};
        },
    });
}

/** The parameters, rooms, controls and layout the module describes (qr_tables_json). */
export function readTables (module)
{
    return JSON.parse (module.UTF8ToString (module._qr_tables_json()));
}
