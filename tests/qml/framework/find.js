.pragma library
// Finds an object by objectName below `item`: children, non-visual ones (popups) and popup
// content included.

function child(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    var lists = [item.data, item.children, item.contentData, item.contentItem ? [item.contentItem] : []]
    for (var l = 0; l < lists.length; ++l) {
        var list = lists[l]
        if (!list)
            continue
        for (var i = 0; i < list.length; ++i) {
            if (list[i] === item)
                continue
            var found = child(list[i], name)
            if (found)
                return found
        }
    }
    return null
}
