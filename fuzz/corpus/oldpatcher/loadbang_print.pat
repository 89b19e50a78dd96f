#N vpatcher 10 20 310 420;
#P newex 30 40 60 196617 loadbang;
#P newex 30 80 40 196617 print;
#P connect 1 0 0 0;
#P pop;
