// The CAD finding and the CAD summary are never stored by the common save
// path (they are not "created" by the user); their public save_state()
// stores them the way their owner does with save_state_ex: the record
// they write replaces the stored record of their image and id when it
// differs, and the store is told. As with every overlay, the host creates
// the stored record; nothing is stored without view, pipeline, id, record
// interface or stored record.
#pragma once

class Pipe_overlay;
class QK_Overlay;

void store_own_record(const QK_Overlay& overlay, Pipe_overlay& record);
