// The page's messages: what went wrong and what to do, shown in place rather than in a dialog,
// each dismissable, the newest first, beside the panel they are about. A message with a topic
// replaces the previous one of that topic, so repeated attempts do not pile up.

export class MessageArea
{
    /** `places` maps topics to the element their messages go to; the rest go to `element`. */
    constructor (element, places = {})
    {
        this.element = element;
        this.places = places;
        this.byTopic = new Map();
    }

    show (kind, text, topic = null)
    {
        if (topic !== null)
            this.clear (topic);
        const message = document.createElement ('div');
        message.className = 'message ' + kind;
        message.dataset.kind = kind;
        if (topic !== null)
            message.dataset.topic = topic;
        const close = document.createElement ('button');
        close.type = 'button';
        close.textContent = '×';
        close.setAttribute ('aria-label', 'Dismiss');
        close.addEventListener ('click', () => message.remove());
        message.append (close, document.createTextNode (text));
        (this.places[topic] ?? this.element).prepend (message);
        if (topic !== null)
            this.byTopic.set (topic, message);
        return message;
    }

    info (text, topic) { return this.show ('info', text, topic); }
    warning (text, topic) { return this.show ('warning', text, topic); }
    error (text, topic) { return this.show ('error', text, topic); }

    clear (topic)
    {
        this.byTopic.get (topic)?.remove();
        this.byTopic.delete (topic);
    }
}
