.pragma library
// Finds an object by objectName below `item`: children, non-visual ones (popups) and popup
// content included. An object reached by more than one of these lists is looked into once, so
// the search keeps to the size of the tree however deep it is.

function child(item, name) {
    return search(item, name, [], false)
}

// The same, among the items shown only: a page's hidden popup host has buttons of the same names.
function shown(item, name) {
    return search(item, name, [], true)
}

function search(item, name, seen, shownOnly) {
    if (!item || seen.indexOf(item) >= 0 || (shownOnly && item.visible === false))
        return null
    seen.push(item)
    if (item.objectName === name)
        return item
    var lists = [item.data, item.children, item.contentData, item.contentItem ? [item.contentItem] : []]
    for (var l = 0; l < lists.length; ++l) {
        var list = lists[l]
        if (!list)
            continue
        for (var i = 0; i < list.length; ++i) {
            var found = search(list[i], name, seen, shownOnly)
            if (found)
                return found
        }
    }
    return null
}
