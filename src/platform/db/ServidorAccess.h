#pragma once

// The registry reader's side of the messages of ProtocoloAccess.h: reads requests from the
// descriptor `entrada`, answers each on `saida` from one Access connection of its own, and returns
// when `entrada` ends (0) or carries something that is not a request, or `saida` cannot be written
// (3). Every failure of the connection is answered as "erro"; only a fault of the Access library
// itself (a crash on a damaged page) ends the process, and the service, on the other end of the
// pipe, goes on.
int AtendePedidosAccess(int entrada, int saida);
