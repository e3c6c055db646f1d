// How quellar-render sets up a new instance, shared by the page, the worklet and the render
// worker so that all three hold the same values for the same settings.

/** The room through the room parameter, as the renderer chooses it (null keeps the instance's
    own), then every other write in order. */
export function applyRoomAndWrites (module, reverb, roomIndex, room, writes)
{
    if (room !== null)
        module._qr_set_value (reverb, roomIndex, room);
    for (const write of writes)
        if (write.index !== roomIndex)
            module._qr_set_value (reverb, write.index, write.value);
}
