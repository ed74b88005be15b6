#pragma once
// A walk of an object's all-instances list, whichever list holds it: the
// object's own node list once a child's instance has joined, its direct list
// (linked through the instances) before. Both orders are the joining order.
//
//   for (ObjectInstanceCursor c(object); CInstance* instance = c.Get(); c.Next()) ...
#include "World/Instance.h"
#include "World/Object_Main.h"

struct ObjectInstanceCursor {
    SLinkedList<CInstance>::Node* node = nullptr;
    CInstance* direct = nullptr;

    ObjectInstanceCursor() = default;
    explicit ObjectInstanceCursor(const CGameObject* object)
    {
        if (!object) return;
        if (object->allInstancesKept)
            node = object->allInstances.first;
        else
            direct = object->directInstances.first;
    }
    CInstance* Get() const { return node ? node->item : direct; }
    void Next()
    {
        if (node)
            node = node->next;
        else if (direct)
            direct = direct->m_objectNext;
    }
};
